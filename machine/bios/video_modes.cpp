/*
 * Holds the static table of video modes and answers lookups and size questions from it. A mode is
 * identified by the call that sets it, its number, the adapter family and, for super-VGA modes,
 * the chipset, because chipsets reuse the same numbers for different pictures. find_video_mode
 * returns a pointer into the table, and that pointer serves as the mode's identity elsewhere. Row
 * stride and memory size are not stored but derived from the display kind and the dimensions.
 */
#include "machine/bios/video_modes.h"

#include <array>
#include <initializer_list>

namespace machine::bios {
namespace {

using video::DisplayKind;
using enum ModeCall;

// The enumerator's value is the bit position, so VideoFamily values must stay below 16; the cast
// would silently drop a higher bit and the mode would never match that family.
constexpr uint16_t family_bits(std::initializer_list<VideoFamily> families) {
    uint16_t bits = 0;
    for (VideoFamily f : families) bits = static_cast<uint16_t>(bits | (1u << static_cast<unsigned>(f)));
    return bits;
}

// Codes 0 to 15 fit. chip({2, 7, 8}) is 0004h + 0080h + 0100h = 0184h, and chip({0}) is 1, which
// keeps it apart from the 0 that means no chipset restriction.
constexpr uint16_t chip(std::initializer_list<unsigned> codes) {
    uint16_t bits = 0;
    for (unsigned c : codes) bits = static_cast<uint16_t>(bits | (1u << c));
    return bits;
}

constexpr uint16_t mono = family_bits({VideoFamily::mda, VideoFamily::herc});
// The families are not a straight ladder. MCGA has the CGA modes and 13h but is missing from
// ega_up, so it gets none of the standard planar modes; EGA in turn is missing from mcga_up and
// has no mode 13h.
constexpr uint16_t cga_up = family_bits({VideoFamily::cga, VideoFamily::ega, VideoFamily::mcga, VideoFamily::vga, VideoFamily::svga});
constexpr uint16_t ega_up = family_bits({VideoFamily::ega, VideoFamily::vga, VideoFamily::svga});
constexpr uint16_t vga_up = family_bits({VideoFamily::vga, VideoFamily::svga});
constexpr uint16_t mcga_up = family_bits({VideoFamily::mcga, VideoFamily::vga, VideoFamily::svga});
constexpr uint16_t svga = family_bits({VideoFamily::svga});

constexpr DisplayKind text = DisplayKind::text, cga4 = DisplayKind::cga4, cga2 = DisplayKind::cga2,
                      planar = DisplayKind::planar16, linear = DisplayKind::linear8, d15 = DisplayKind::direct15,
                      d16 = DisplayKind::direct16, d24 = DisplayKind::direct24;

// A number may repeat as long as call, family and chipset together still pick one row, since the
// lookup returns the first match. For example 62h is 800 x 600 planar on chipset 0, 640 x 400 is
// 61h on chipset 3 but 5Ch on chipset 5. Everex 30h does not clash with the Tseng 30h because the
// call differs. The VESA rows 6Ah and 102h give the same picture under two numbers. New rows must
// use widths divisible by 8 for planar modes.
constexpr std::array modes{
    //          number  call      families  chipsets        kind    width height
    VideoMode{0x03,  standard, cga_up,  0,               text,   720,  400},
    VideoMode{0x07,  standard, mono,    0,               text,   720,  400},
    VideoMode{0x04,  standard, cga_up,  0,               cga4,   320,  200},
    VideoMode{0x06,  standard, cga_up,  0,               cga2,   640,  200},
    VideoMode{0x0D,  standard, ega_up,  0,               planar, 320,  200},
    VideoMode{0x0E,  standard, ega_up,  0,               planar, 640,  200},
    VideoMode{0x10,  standard, ega_up,  0,               planar, 640,  350},
    VideoMode{0x12,  standard, vga_up,  0,               planar, 640,  480},
    VideoMode{0x13,  standard, mcga_up, 0,               linear, 320,  200},
    // Video Seven (0)
    VideoMode{0x62,  video7,   svga,    chip({0}),       planar, 800,  600},
    VideoMode{0x65,  video7,   svga,    chip({0}),       planar, 1024, 768},
    VideoMode{0x66,  video7,   svga,    chip({0}),       linear, 640,  400},
    VideoMode{0x67,  video7,   svga,    chip({0}),       linear, 640,  480},
    VideoMode{0x69,  video7,   svga,    chip({0}),       linear, 800,  600},
    VideoMode{0x6A,  video7,   svga,    chip({0}),       linear, 1024, 768},
    // Paradise (1)
    VideoMode{0x58,  standard, svga,    chip({1}),       planar, 800,  600},
    VideoMode{0x5D,  standard, svga,    chip({1}),       planar, 1024, 768},
    VideoMode{0x5E,  standard, svga,    chip({1}),       linear, 640,  400},
    VideoMode{0x5F,  standard, svga,    chip({1}),       linear, 640,  480},
    VideoMode{0x5C,  standard, svga,    chip({1}),       linear, 800,  600},
    // Tseng ET3000 (2), ET4000 (7), Everex with Tseng modes (8); Chips and Technologies (9) shares 30h
    VideoMode{0x29,  standard, svga,    chip({2, 7, 8}), planar, 800,  600},
    VideoMode{0x37,  standard, svga,    chip({2, 7}),    planar, 1024, 768},
    VideoMode{0x2F,  standard, svga,    chip({7, 8}),    linear, 640,  400},
    VideoMode{0x2E,  standard, svga,    chip({2, 7, 8}), linear, 640,  480},
    VideoMode{0x30,  standard, svga,    chip({2, 7, 8, 9}), linear, 800, 600},
    VideoMode{0x38,  standard, svga,    chip({7}),       linear, 1024, 768},
    // ATI (3)
    VideoMode{0x54,  standard, svga,    chip({3}),       planar, 800,  600},
    VideoMode{0x65,  standard, svga,    chip({3}),       planar, 1024, 768},
    VideoMode{0x61,  standard, svga,    chip({3}),       linear, 640,  400},
    VideoMode{0x62,  standard, svga,    chip({3}),       linear, 640,  480},
    VideoMode{0x63,  standard, svga,    chip({3}),       linear, 800,  600},
    // The chip with its bank register at sequencer 06h (4)
    VideoMode{0x6A,  standard, svga,    chip({4}),       planar, 800,  600},
    VideoMode{0x5F,  standard, svga,    chip({4}),       planar, 1024, 768},
    VideoMode{0x7E,  standard, svga,    chip({4}),       linear, 640,  400},
    VideoMode{0x5C,  standard, svga,    chip({4}),       linear, 640,  480},
    VideoMode{0x5E,  standard, svga,    chip({4}),       linear, 800,  600},
    // Trident (5)
    VideoMode{0x5B,  standard, svga,    chip({5}),       planar, 800,  600},
    VideoMode{0x5F,  standard, svga,    chip({5}),       planar, 1024, 768},
    VideoMode{0x5C,  standard, svga,    chip({5}),       linear, 640,  400},
    VideoMode{0x5D,  standard, svga,    chip({5}),       linear, 640,  480},
    VideoMode{0x5E,  standard, svga,    chip({5}),       linear, 800,  600},
    VideoMode{0x62,  standard, svga,    chip({5}),       linear, 1024, 768},
    // Chips and Technologies (9)
    VideoMode{0x70,  standard, svga,    chip({9}),       planar, 800,  600},
    VideoMode{0x72,  standard, svga,    chip({9}),       planar, 1024, 768},
    VideoMode{0x78,  standard, svga,    chip({9}),       linear, 640,  400},
    VideoMode{0x79,  standard, svga,    chip({9}),       linear, 640,  480},
    // Ahead A and B (10, 11)
    VideoMode{0x6A,  standard, svga,    chip({10, 11}),  planar, 800,  600},
    VideoMode{0x74,  standard, svga,    chip({10, 11}),  planar, 1024, 768},
    VideoMode{0x60,  standard, svga,    chip({10, 11}),  linear, 640,  400},
    VideoMode{0x61,  standard, svga,    chip({10, 11}),  linear, 640,  480},
    VideoMode{0x62,  standard, svga,    chip({10, 11}),  linear, 800,  600},
    VideoMode{0x63,  standard, svga,    chip({10, 11}),  linear, 1024, 768},
    // Oak (12)
    VideoMode{0x52,  standard, svga,    chip({12}),      planar, 800,  600},
    VideoMode{0x56,  standard, svga,    chip({12}),      planar, 1024, 768},
    VideoMode{0x53,  standard, svga,    chip({12}),      linear, 640,  480},
    VideoMode{0x54,  standard, svga,    chip({12}),      linear, 800,  600},
    // Everex, BIOS function 70h (13)
    VideoMode{0x02,  everex,   svga,    chip({13}),      planar, 800,  600},
    VideoMode{0x20,  everex,   svga,    chip({13}),      planar, 1024, 768},
    VideoMode{0x14,  everex,   svga,    chip({13}),      linear, 640,  400},
    VideoMode{0x30,  everex,   svga,    chip({13}),      linear, 640,  480},
    VideoMode{0x31,  everex,   svga,    chip({13}),      linear, 800,  600},
    // VESA (14)
    VideoMode{0x6A,  vesa,     svga,    chip({14}),      planar, 800,  600},
    VideoMode{0x100, vesa,     svga,    chip({14}),      linear, 640,  400},
    VideoMode{0x101, vesa,     svga,    chip({14}),      linear, 640,  480},
    VideoMode{0x102, vesa,     svga,    chip({14}),      planar, 800,  600},
    VideoMode{0x103, vesa,     svga,    chip({14}),      linear, 800,  600},
    VideoMode{0x104, vesa,     svga,    chip({14}),      planar, 1024, 768},
    VideoMode{0x105, vesa,     svga,    chip({14}),      linear, 1024, 768},
    VideoMode{0x110, vesa,     svga,    chip({14}),      d15,    640,  480},
    VideoMode{0x111, vesa,     svga,    chip({14}),      d16,    640,  480},
    VideoMode{0x112, vesa,     svga,    chip({14}),      d24,    640,  480},
    VideoMode{0x113, vesa,     svga,    chip({14}),      d15,    800,  600},
    VideoMode{0x114, vesa,     svga,    chip({14}),      d16,    800,  600},
    VideoMode{0x115, vesa,     svga,    chip({14}),      d24,    800,  600},
    VideoMode{0x116, vesa,     svga,    chip({14}),      d15,    1024, 768},
    VideoMode{0x117, vesa,     svga,    chip({14}),      d16,    1024, 768},
    VideoMode{0x118, vesa,     svga,    chip({14}),      d24,    1024, 768},
};

}  // namespace

// The span covers static storage, so it and pointers into it stay valid for the whole run. The
// ROM's VESA mode list keeps this order.
std::span<const VideoMode> video_modes() { return modes; }

// Whether the card has enough memory is not considered here; callers that care compare with
// memory_needed. On chipset 5, number 5Fh skips the rows with masks 0002h and 0010h and matches
// 0020h, the 1024 x 768 planar mode, while on chipset 1 it is 640 x 480 linear.
const VideoMode* find_video_mode(ModeCall call, uint16_t number, const VideoConfig& config) {
    uint16_t family = static_cast<uint16_t>(1u << static_cast<unsigned>(config.family));
    for (const VideoMode& mode : modes) {
        if (mode.call != call || mode.number != number || !(mode.families & family)) continue;
        // A row without chipsets suits any card of its families. The range test comes before the
        // shift because a code above 15 has no bit in the mask, and shifting by 32 or more would
        // be undefined.
        if (mode.chipsets != 0 && (config.chipset > 15 || !(mode.chipsets & (1u << config.chipset)))) continue;
        return &mode;
    }
    return nullptr;
}

// The pixel functions multiply this by y, so it must match the layout the mode set programs.
uint32_t bytes_per_line(const VideoMode& mode) {
    switch (mode.kind) {
        // 80 cells of a character and an attribute byte.
        case DisplayKind::text: return 160;
        // Both CGA modes come to 80: 320 pixels at 2 bits or 640 at 1 bit. This is the step within
        // one of the two interleaved banks.
        case DisplayKind::cga4:
        case DisplayKind::cga2: return 80;
        // Eight pixels share a byte in each plane, so 800 pixels take 100 bytes.
        case DisplayKind::planar16: return mode.width / 8u;
        default: return mode.width * static_cast<uint32_t>(video::bytes_per_pixel(mode.kind));
    }
}

// The VESA mode list in the ROM is filtered by this, so a result that is too small would advertise
// modes the card cannot hold.
uint32_t memory_needed(const VideoMode& mode) {
    switch (mode.kind) {
        // 80 columns * 25 rows * 2 bytes.
        case DisplayKind::text: return 4000;
        // The whole 16 KB, because the even and odd lines lie in two 8 KB banks with unused bytes
        // after each 8000.
        case DisplayKind::cga4:
        case DisplayKind::cga2: return 0x4000;
        // The stride counts one plane, hence the factor 4: 800 x 600 needs 100 * 600 * 4 = 240000
        // bytes.
        case DisplayKind::planar16: return bytes_per_line(mode) * mode.height * 4;
        default: return bytes_per_line(mode) * mode.height;
    }
}

}  // namespace machine::bios
