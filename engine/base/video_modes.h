#pragma once
// The engine's video modes: one descriptor per mode, from which every part
// of the engine derives what it needs to know of a mode.
#include <array>
#include <cstdint>

namespace engine {

// How a mode keeps its pixels in video memory.
enum class MemoryModel : uint8_t { text, cga, planar, packed, hercules };

// The text cell of a mode, and the screen width text is clipped to.
struct ModeTextCell {
    int16_t screen_width;
    int16_t height;
    int16_t width;
};

// The BIOS font a mode's text is drawn with (BH of the font information call)
// and its rows; 0 rows when the mode has none.
struct ModeRomFont {
    uint8_t bios_font;
    int16_t height;
};

// The screen the mouse pointer moves over; 0 x 0 when the pointer has no
// place in the mode.
struct ModePointerArea {
    int16_t width;
    int16_t height;
};

// What the engine knows of one video mode.
struct ModeDescriptor {
    int16_t mode;
    int16_t width;
    int16_t height;
    int16_t depth;  // bits per pixel; 0 for the text mode
    MemoryModel memory;
    bool banked;            // the screen does not fit one 64 KiB window
    bool standard;          // set on the standard adapter (every adapter but Hercules)
    bool driver_pointer;    // the mouse driver draws its own pointer
    bool view;              // a view job can draw in it
    bool fixed_background;  // a view job's background stays colour 0
    ModeTextCell cell;
    ModeRomFont rom_font;
    ModePointerArea pointer_area;
};

constexpr int16_t text_mode = 3;
constexpr int16_t hercules_mode = 99;
// What a view job without /M sets, and what it falls back to when no chipset can draw.
constexpr int16_t default_view_mode = 41;
constexpr int16_t fallback_view_mode = 19;
// The planar modes a panning page can take, and the one a bad /PV or /PH gets.
constexpr int16_t small_pan_mode = 16;
constexpr int16_t fallback_pan_mode = 18;

constexpr std::array<ModeDescriptor, 23> mode_descriptors{{
    {text_mode, 0, 0, 0, MemoryModel::text, false, true, true, false, true, {320, 8, 4}, {0, 0}, {640, 200}},
    {4, 320, 200, 2, MemoryModel::cga, false, true, true, true, true, {320, 8, 4}, {0, 0}, {320, 200}},
    {6, 640, 200, 1, MemoryModel::cga, false, true, true, true, true, {640, 8, 8}, {3, 8}, {640, 200}},
    {14, 640, 200, 4, MemoryModel::planar, false, true, false, true, true, {640, 8, 8}, {3, 8}, {640, 200}},
    {16, 640, 350, 4, MemoryModel::planar, false, true, false, true, true, {640, 14, 8}, {2, 14}, {640, 350}},
    {18, 640, 480, 4, MemoryModel::planar, false, true, false, true, false, {640, 19, 8}, {6, 16}, {640, 480}},
    {19, 320, 200, 8, MemoryModel::packed, false, true, false, true, false, {320, 8, 4}, {0, 0}, {320, 200}},
    {30, 800, 600, 4, MemoryModel::planar, false, false, false, true, false, {800, 24, 10}, {6, 16}, {800, 600}},
    {31, 1024, 768, 4, MemoryModel::planar, true, false, false, true, false, {1024, 30, 12}, {6, 16}, {1024, 768}},
    {40, 640, 400, 8, MemoryModel::packed, true, false, false, true, false, {640, 16, 8}, {6, 16}, {640, 400}},
    {41, 640, 480, 8, MemoryModel::packed, true, false, false, true, false, {640, 19, 8}, {6, 16}, {640, 480}},
    {42, 800, 600, 8, MemoryModel::packed, true, false, false, true, false, {800, 24, 10}, {6, 16}, {800, 600}},
    {43, 1024, 768, 8, MemoryModel::packed, true, false, false, true, false, {1024, 30, 12}, {6, 16}, {1024, 768}},
    {51, 640, 480, 15, MemoryModel::packed, true, false, false, true, false, {640, 19, 8}, {6, 16}, {640, 480}},
    {52, 800, 600, 15, MemoryModel::packed, true, false, false, true, false, {800, 24, 10}, {6, 16}, {800, 600}},
    {53, 1024, 768, 15, MemoryModel::packed, true, false, false, true, false, {1024, 30, 12}, {6, 16}, {1024, 768}},
    {61, 640, 480, 16, MemoryModel::packed, false, false, false, false, false, {320, 8, 4}, {0, 0}, {0, 0}},
    {62, 800, 600, 16, MemoryModel::packed, false, false, false, false, false, {320, 8, 4}, {0, 0}, {0, 0}},
    {63, 1024, 768, 16, MemoryModel::packed, false, false, false, false, false, {320, 8, 4}, {0, 0}, {0, 0}},
    {71, 640, 480, 24, MemoryModel::packed, true, false, false, true, false, {640, 19, 8}, {6, 16}, {640, 480}},
    {72, 800, 600, 24, MemoryModel::packed, true, false, false, true, false, {800, 24, 10}, {6, 16}, {800, 600}},
    {73, 1024, 768, 24, MemoryModel::packed, true, false, false, true, false, {1024, 30, 12}, {6, 16}, {1024, 768}},
    {hercules_mode, 720, 348, 1, MemoryModel::hercules, false, false, true, true, false, {720, 14, 9}, {0, 0}, {720, 348}},
}};

// The descriptor of `mode`; nullptr for a number that is no mode.
constexpr const ModeDescriptor* mode_descriptor(int16_t mode) {
    for (const ModeDescriptor& descriptor : mode_descriptors)
        if (descriptor.mode == mode) return &descriptor;
    return nullptr;
}

constexpr bool mode_is(int16_t mode, MemoryModel memory, int16_t depth) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->memory == memory && descriptor->depth == depth;
}
constexpr bool is_planar_mode(int16_t mode) { return mode_is(mode, MemoryModel::planar, 4); }
constexpr bool is_256_colour_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 8); }
constexpr bool is_15_bit_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 15); }
constexpr bool is_16_bit_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 16); }
constexpr bool is_24_bit_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 24); }
constexpr bool is_cga_mode(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->memory == MemoryModel::cga;
}
constexpr bool is_hercules_mode(int16_t mode) { return mode == hercules_mode; }
// The modes whose screen does not fit one 64 KiB window.
constexpr bool is_banked_mode(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->banked;
}
// The modes set on the standard adapter, text mode 3 to mode 19.
constexpr bool is_standard_mode(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->standard;
}
// The super-VGA modes, set through a chipset's own table.
constexpr bool is_super_vga_mode(int16_t mode) {
    return mode_descriptor(mode) && !is_standard_mode(mode) && !is_hercules_mode(mode);
}
constexpr bool has_driver_pointer(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->driver_pointer;
}

}  // namespace engine
