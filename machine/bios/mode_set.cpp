/*
 * Puts the machine's display adapter into a video mode through its I/O ports, then records the
 * mode in the BIOS data area. set_video_mode tests the memory first, chooses one of three routines
 * by adapter family (monochrome, CGA, or a VGA routine that takes the remaining families), homes
 * the text cursor and ends with write_bios_data. The VGA routine works through the sequencer,
 * graphics controller, CRTC, attribute controller and DAC in turn, and clears memory last. The
 * is_text, is_cga and is_packed tests pick the register values, so the routines agree on how a
 * mode is laid out.
 */
#include "machine/bios/mode_set.h"

#include <algorithm>
#include <array>

#include "machine/bios/bios_data_area.h"
#include "machine/bios/video_rom.h"
#include "machine/machine.h"
#include "machine/video/video_card.h"
#include "machine/video/ports.h"

namespace machine::bios {
namespace {

using video::DisplayKind;
namespace port = video::port;
namespace reg = video::reg;

// These values go both to the CGA registers and into the data area's copies of them, so the two
// stay in step.
constexpr uint8_t cga_text_control = 0x29, cga4_control = 0x2A, cga2_control = 0x1E;
constexpr uint8_t cga_colour_select = video::mode4_colour_select, cga2_colour_select = 0x3F;

// Palette register sets: the 16 EGA colours as rgbRGB; the 200-line set
// (bit 4 is intensity on a CGA monitor); the identity of the 256-colour modes.
constexpr std::array<uint8_t, 16> ega_palette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// Used for 200-line modes on an EGA and for the CGA modes: dark yellow is 06h here against 14h
// above, and the bright colours start at 10h instead of 38h.
constexpr std::array<uint8_t, 16> cga_monitor_palette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr std::array<uint8_t, 16> identity_palette{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

bool is_text(DisplayKind kind) { return kind == DisplayKind::text; }
bool is_cga(DisplayKind kind) { return kind == DisplayKind::cga4 || kind == DisplayKind::cga2; }
// Found by exclusion: the 256-colour and direct colour modes. A new DisplayKind counts as packed
// in every register choice below until it is named here.
bool is_packed(DisplayKind kind) { return !is_text(kind) && !is_cga(kind) && kind != DisplayKind::planar16; }

// Register writes by port. indexed() suits the controllers whose data register lies one port above
// their index register; the attribute controller takes index and data on the same port, so it is
// written with out().
class Ports {
public:
    explicit Ports(Machine& machine) : m_(machine) {}
    void indexed(uint16_t port, uint8_t index, uint8_t value) {
        m_.out8(port, index);
        m_.out8(static_cast<uint16_t>(port + 1), value);
    }
    void out(uint16_t port, uint8_t value) { m_.out8(port, value); }
    uint8_t in(uint16_t port) { return m_.in8(port); }

private:
    Machine& m_;
};

// The figure that memory_needed is held against. The monochrome adapters count one text page, 80 *
// 25 * 2 = 4000 bytes, so a mode needing more is refused before program_mono, which does not look
// at the mode.
uint32_t memory_of(const video::VideoCard& card) {
    switch (card.family()) {
        case VideoFamily::cga: return video::CgaCard::memory_size;
        case VideoFamily::mda:
        case VideoFamily::herc: return 4000;
        default: return video::video_memory_bytes(card.config());
    }
}

// The DAC after a mode set: rgbRGB in entries 0-63 where the palette
// registers lead there; else the 16 colours, a grey ramp, then black.
video::Dac::Entry default_dac_entry(int i, bool through_palette) {
    // The primary bit weighs twice the secondary, giving 0, 21, 42 or 63 of the DAC's six-bit
    // range. Entry 14h has the primary red and secondary green bits set and becomes 42, 21, 0:
    // brown.
    auto level = [](int primary, int secondary) { return static_cast<uint8_t>((primary * 2 + secondary) * 21); };
    if (through_palette) {
        if (i >= 64) return {};
        return {level((i >> 2) & 1, (i >> 5) & 1), level((i >> 1) & 1, (i >> 4) & 1), level(i & 1, (i >> 3) & 1)};
    }
    if (i < 16) {
        video::Rgb c = video::irgb_colour(static_cast<uint8_t>(i));
        // A quarter brings 0-255 down to the DAC's 0-63.
        return {static_cast<uint8_t>(c.red / 4), static_cast<uint8_t>(c.green / 4), static_cast<uint8_t>(c.blue / 4)};
    }
    if (i < 32) {
        // Sixteen even steps that reach both ends: entry 16 gives 0, entry 24 gives 8 * 63 / 15 =
        // 33 and entry 31 gives 63.
        auto grey = static_cast<uint8_t>((i - 16) * 63 / 15);
        return {grey, grey, grey};
    }
    return {};
}

// The distance between lines in the unit the CRTC counts in for the mode: two bytes for planar
// modes, eight for packed ones. A planar line of 80 bytes and a packed line of 320 both give 40.
uint32_t crtc_offset(const VideoMode& mode) {
    switch (mode.kind) {
        case DisplayKind::text:
        case DisplayKind::cga4:
        case DisplayKind::cga2: return 40;
        case DisplayKind::planar16: return bytes_per_line(mode) / 2;
        default: return bytes_per_line(mode) / 8;
    }
}

// Planes written, and how addresses reach them.
void program_sequencer(Ports& ports, DisplayKind kind) {
    const bool two_planes = is_text(kind) || is_cga(kind);
    ports.indexed(port::sequencer_index, reg::seq_reset, 0x03);
    ports.indexed(port::sequencer_index, reg::seq_clocking_mode, 0x01);
    // Text and the CGA modes use planes 0 and 1 alone; the other kinds write all four.
    ports.indexed(port::sequencer_index, reg::seq_map_mask, two_planes ? 0x03 : 0x0F);
    ports.indexed(port::sequencer_index, reg::seq_character_map_select, 0x00);
    // Packed modes chain the four planes, so that consecutive addresses go to consecutive planes.
    // Planar modes address the planes in parallel, and the two-plane modes keep odd/even
    // addressing.
    ports.indexed(port::sequencer_index, reg::seq_memory_mode, two_planes ? 0x02 : is_packed(kind) ? 0x0E : 0x06);
}

// Plain writes, the memory window of the mode.
void program_graphics_controller(Ports& ports, DisplayKind kind) {
    // Clears what an earlier program may have left in set/reset, the rotate and logic function or
    // the read plane, which would alter later reads and writes. The loop relies on these register
    // numbers having no gaps.
    for (uint8_t i = reg::gfx_set_reset; i <= reg::gfx_read_map_select; ++i)
        ports.indexed(port::graphics_index, i, 0x00);
    uint8_t gc_mode = is_text(kind) ? 0x10 : kind == DisplayKind::cga4 ? 0x30 : is_packed(kind) ? 0x40 : 0x00;
    ports.indexed(port::graphics_index, reg::gfx_mode, gc_mode);
    // Text and the CGA modes answer at B800h, the others at A000h.
    ports.indexed(port::graphics_index, reg::gfx_miscellaneous, is_text(kind) ? 0x0E : is_cga(kind) ? 0x0F : 0x05);
    ports.indexed(port::graphics_index, reg::gfx_colour_dont_care, is_text(kind) ? 0x00 : 0x0F);
    // With all eight bits open a write replaces the whole byte, not only the bits an earlier mask
    // let through.
    ports.indexed(port::graphics_index, reg::gfx_bit_mask, 0xFF);
}

// The display from the start, the cursor's shape at `cursor_start`, and the
// cursor at the page's start.
void program_crtc_cursor(Ports& ports, uint16_t crtc_index, uint8_t cursor_start, uint8_t cursor_end) {
    ports.indexed(crtc_index, reg::crtc_cursor_start, cursor_start);
    ports.indexed(crtc_index, reg::crtc_cursor_end, cursor_end);
    // Both register pairs, display start and cursor location, are reached in one loop because
    // their four numbers follow each other.
    for (uint8_t i = reg::crtc_start_address_high; i <= reg::crtc_cursor_location_low; ++i)
        ports.indexed(crtc_index, i, 0x00);
}

// No preset row scan, the cursor, the line offset of the mode.
void program_crtc(Ports& ports, video::VgaCard& vga, const VideoMode& mode) {
    const uint32_t offset = crtc_offset(mode);
    ports.indexed(port::colour_crtc_index, reg::crtc_preset_row_scan, 0x00);
    program_crtc_cursor(ports, port::colour_crtc_index, is_text(mode.kind) ? 0x0D : 0x20, 0x0E);
    ports.indexed(port::colour_crtc_index, reg::crtc_offset, static_cast<uint8_t>(offset));
    // The CRTC register holds only eight bits, so the rest is given to the card directly. A packed
    // line of 2048 bytes has offset 256: 00h in the register and 1 here.
    vga.crtc.offset_high = static_cast<uint8_t>(offset >> 8);
}

// Palette, mode control, overscan, plane enable, panning, colour select; then
// the palette handed back to the display.
void program_attribute_controller(Ports& ports, VideoFamily family, const VideoMode& mode) {
    const DisplayKind kind = mode.kind;
    // On an EGA the 200-line modes take the CGA monitor's palette; the same height on a VGA does
    // not by itself.
    const bool cga_monitor = family == VideoFamily::ega && mode.height == 200;
    const auto& palette = is_packed(kind)                    ? identity_palette
                          : cga_monitor || is_cga(kind) ? cga_monitor_palette
                                                        : ega_palette;
    const uint8_t mode_control = is_text(kind) ? 0x0C : is_packed(kind) ? 0x41 : 0x01;
    // Written in register order from mode control on, so the position in the array selects the
    // register. Panning of 8 means no shift for nine-dot text characters, where the graphics modes
    // need 0.
    const std::array<uint8_t, 5> tail{mode_control, 0x00, 0x0F, static_cast<uint8_t>(is_text(kind) ? 0x08 : 0x00),
                                      0x00};
    // The read is for its side effect: it resets the attribute controller's flip-flop, so that the
    // next write is taken as an index. Without it index and data could change places through the
    // whole sequence.
    ports.in(port::colour_input_status);
    for (uint8_t i = 0; i < palette.size(); ++i) {
        ports.out(port::attribute_index, static_cast<uint8_t>(reg::attr_palette + i));
        ports.out(port::attribute_index, palette[i]);
    }
    for (uint8_t i = 0; i < tail.size(); ++i) {
        ports.out(port::attribute_index, static_cast<uint8_t>(reg::attr_mode_control + i));
        ports.out(port::attribute_index, tail[i]);
    }
    // Has to come last: while the palette is open to the processor the screen shows no picture.
    ports.out(port::attribute_index, reg::attr_palette_to_display);
}

// Every entry of the DAC after a mode set, all pixel bits shown. An EGA has
// no DAC.
void program_dac(Ports& ports, VideoFamily family, DisplayKind kind) {
    if (family == VideoFamily::ega) return;
    // Where pixels reach the DAC through the EGA palette values, its first 64 entries must follow
    // the rgbRGB order; packed modes and the MCGA take the sixteen colours directly.
    const bool through_palette = !is_packed(kind) && family != VideoFamily::mcga;
    ports.out(port::dac_pixel_mask, 0xFF);
    // Set once, because the DAC moves to the next entry by itself after each third data write. The
    // order red, green, blue is therefore fixed.
    ports.out(port::dac_write_index, 0x00);
    for (int i = 0; i < 256; ++i) {
        video::Dac::Entry e = default_dac_entry(i, through_palette);
        ports.out(port::dac_data, e.red);
        ports.out(port::dac_data, e.green);
        ports.out(port::dac_data, e.blue);
    }
}

// Needs a card whose vga() is not null. Registers are programmed whether or not the memory is
// kept.
void program_vga(Machine& machine, const VideoMode& mode, bool keep_memory) {
    video::VideoCard& card = machine.video_card();
    video::VgaCard& vga = *card.vga();
    Ports ports(machine);
    const DisplayKind kind = mode.kind;

    // Colour CRTC at 3D4h; the chipset's bank registers back to bank 0.
    ports.out(port::misc_output_write, vga.chipset().reset_banks(0x63));
    program_sequencer(ports, kind);
    program_graphics_controller(ports, kind);
    program_crtc(ports, vga, mode);
    program_attribute_controller(ports, card.family(), mode);
    program_dac(ports, card.family(), kind);

    // The CGA registers are set in the card's CGA state here, not through ports as in program_cga.
    if (is_cga(kind)) {
        card.cga().mode_control = kind == DisplayKind::cga4 ? cga4_control : cga2_control;
        card.cga().colour_select = kind == DisplayKind::cga4 ? cga_colour_select : cga2_colour_select;
    }
    // No timing register is written above, so the size of the picture reaches the card through
    // this call.
    vga.set_format(video::DisplayFormat{kind, mode.width, mode.height});
    if (keep_memory) return;
    // Which memory is cleared follows the new mode's kind, not that of the mode being left.
    if (is_text(kind)) machine.text.clear();
    else if (is_cga(kind)) card.cga().clear();
    else vga.memory().clear();
}

void program_cga(Machine& machine, const VideoMode& mode, bool keep_memory) {
    Ports ports(machine);
    DisplayKind kind = mode.kind;
    ports.out(port::cga_mode_control, is_text(kind) ? cga_text_control : kind == DisplayKind::cga4 ? cga4_control : cga2_control);
    // Text shares the four-colour mode's colour select value; only the two-colour mode differs.
    ports.out(port::cga_colour_select, kind == DisplayKind::cga2 ? cga2_colour_select : cga_colour_select);
    // The cursor takes the last two lines, 6 and 7, of an eight-line character.
    program_crtc_cursor(ports, port::colour_crtc_index, is_text(kind) ? 0x06 : 0x20, 0x07);
    if (keep_memory) return;
    if (is_text(kind))
        machine.text.clear();
    else
        machine.video_card().cga().clear();
}

void program_mono(Machine& machine, bool keep_memory) {
    Ports ports(machine);
    // Text, video on, blink.
    ports.out(port::mono_mode_control, 0x29);
    program_crtc_cursor(ports, port::mono_crtc_index, 0x0B, 0x0C);
    if (!keep_memory) machine.text.clear();
}

// In text the height depends on the adapter alone. In graphics it follows the number of lines: 200
// or fewer give 8, exactly 350 gives 14, and others such as 480 give 16.
uint16_t character_height(VideoFamily family, const VideoMode& mode) {
    if (mode.kind == DisplayKind::text) {
        switch (family) {
            case VideoFamily::cga: return 8;
            case VideoFamily::ega:
            case VideoFamily::mda:
            case VideoFamily::herc: return 14;
            default: return 16;
        }
    }
    return mode.height <= 200 ? 8 : mode.height == 350 ? 14 : 16;
}

void write_bios_data(Machine& machine, const VideoMode& mode, bool keep_memory) {
    VideoFamily family = machine.video_card().family();
    bool mono = family == VideoFamily::mda || family == VideoFamily::herc;
    bool text = mode.kind == DisplayKind::text;
    uint16_t height = character_height(family, mode);
    // A text page takes 4096 bytes although its characters fill only 4000.
    uint32_t page_bytes = text ? 4096 : is_cga(mode.kind) ? 0x4000 : bytes_per_line(mode) * mode.height;

    machine.write8(bda::video_mode, static_cast<uint8_t>(mode.number));
    machine.write16(bda::columns, static_cast<uint16_t>(text ? 80 : mode.width / 8));
    // The field has 16 bits, so larger pages are capped: 640 x 480 at a byte a pixel is 307200 and
    // is stored as FFFFh.
    machine.write16(bda::page_size, static_cast<uint16_t>(std::min<uint32_t>(page_bytes, 0xFFFF)));
    machine.write16(bda::page_start, 0);
    for (uint32_t page = 0; page < 8; ++page) machine.write16(bda::cursor_positions + page * 2, 0);
    machine.write16(bda::cursor_type, mono ? 0x0B0C : 0x0607);
    machine.write8(bda::active_page, 0);
    machine.write16(bda::crtc_port, mono ? port::mono_crtc_index : port::colour_crtc_index);
    machine.write8(bda::mode_control, mode.kind == DisplayKind::cga4   ? cga4_control
                                      : mode.kind == DisplayKind::cga2 ? cga2_control
                                                                       : cga_text_control);
    machine.write8(bda::cga_palette, mode.kind == DisplayKind::cga2 ? cga2_colour_select : cga_colour_select);
    // The last row's number, not the count: 480 lines of 16-line characters give 30 - 1 = 29.
    machine.write8(bda::rows, static_cast<uint8_t>(text ? 24 : mode.height / height - 1));
    machine.write16(bda::char_height, height);
    if (family == VideoFamily::ega || family == VideoFamily::vga || family == VideoFamily::svga) {
        // Bit 7 records that the memory was kept in this mode set.
        machine.write8(bda::ega_info, static_cast<uint8_t>((keep_memory ? 0x80 : 0x00) | 0x60));
        machine.write8(bda::ega_switches, 0x09);
    }
    if (family == VideoFamily::vga || family == VideoFamily::svga || family == VideoFamily::mcga)
        machine.write8(bda::vga_flags, 0x51);

    // The fonts the graphics modes draw characters with.
    uint16_t font = height == 8 ? VideoRom::font8 : height == 14 ? VideoRom::font14 : VideoRom::font16;
    // Interrupt vectors hold the offset first and the segment two bytes above it.
    machine.write16(bda::vector_43, font);
    machine.write16(bda::vector_43 + 2, VideoRom::segment);
    // This vector covers only characters 128-255, so it starts 128 * 8 = 1024 bytes into the 8 x 8
    // font.
    machine.write16(bda::vector_1f, VideoRom::font8 + 128 * 8);
    machine.write16(bda::vector_1f + 2, VideoRom::segment);
}

}  // namespace

bool set_video_mode(Machine& machine, const VideoMode& mode, bool keep_memory) {
    video::VideoCard& card = machine.video_card();
    // Stands before any write, which is what lets a false result mean that nothing changed.
    if (card.family() == VideoFamily::none || memory_needed(mode) > memory_of(card)) return false;
    switch (card.family()) {
        case VideoFamily::mda:
        case VideoFamily::herc: program_mono(machine, keep_memory); break;
        case VideoFamily::cga: program_cga(machine, mode, keep_memory); break;
        default: program_vga(machine, mode, keep_memory); break;
    }
    // Matches the zeroed cursor positions in the data area and the cursor location in the CRTC;
    // graphics modes reset it too.
    machine.text.cursor_row = 0;
    machine.text.cursor_col = 0;
    write_bios_data(machine, mode, keep_memory);
    return true;
}

}  // namespace machine::bios
