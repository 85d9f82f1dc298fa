/*
 * Chooses a ROM font for the mode from a fixed table, asks the BIOS where it lies and copies all
 * its glyphs into a new table. A height of 0 doubles as the sign that the mode has none, so
 * mode_has_rom_font should be asked before loading.
 */
#include "engine/display/font_rom.h"

#include "engine/core/result_codes.h"
#include "engine/display/hw/video_bios.h"
#include "engine/display/hw/video_memory.h"

namespace engine {
namespace {

struct RomFont {
    uint8_t bios_font;  // BH of the font information call
    int16_t height;
};

// 0 rows: the mode has no ROM font.
RomFont rom_font_of(int16_t mode) {
    switch (mode) {
        case 6: case 14: return {3, 8};
        case 16: return {2, 14};
        case 18: case 30: case 31: case 40: case 41: case 42: case 43:
        case 51: case 52: case 53: case 71: case 72: case 73: return {6, 16};
        default: return {0, 0};
    }
}

}  // namespace

bool mode_has_rom_font(int16_t mode) { return rom_font_of(mode).height != 0; }

int load_rom_font(int16_t mode, const TextCell& cell, bool native, GlyphSet& glyphs, int16_t& result) {
    const RomFont rom = rom_font_of(mode);
    // ROM glyphs are 8 pixels wide, one byte a row, so the 16-row font fills 16 * 256 = 4096
    // bytes.
    glyphs = new_glyph_set(rom.height, 8, 1, cell, native);
    if (!glyphs.table) {
        result = rc_memory;
        return 0;
    }
    const hw::BiosFontAddress at = hw::bios_font_address(rom.bios_font);
    // Without an address the copy is skipped and the cleared table stands.
    if (at.segment != 0)
        hw::read_window(at.segment, at.offset, glyphs.table.get(), static_cast<std::size_t>(rom.height) * font_codes);
    return 1;
}

}  // namespace engine
