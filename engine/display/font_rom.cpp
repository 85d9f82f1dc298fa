#include "engine/display/font_rom.h"

#include "engine/core/result_codes.h"
#include "engine/display/hw/video_memory.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace engine {
namespace {

constexpr uint8_t video_interrupt = 0x10;
constexpr uint16_t font_information = 0x1130;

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

struct FarAddress {
    uint16_t segment;
    uint16_t offset;
};

// Where the BIOS keeps the font (ES:BP); segment 0 when it did not answer.
FarAddress font_address(uint8_t bios_font) {
    machine::Regs regs;
    regs.ax = font_information;
    regs.set_bh(bios_font);
    regs.es = 0;
    regs.bp = 0;
    machine::pc().interrupt(video_interrupt, regs);
    return {regs.es, regs.bp};
}

}  // namespace

bool mode_has_rom_font(int16_t mode) { return rom_font_of(mode).height != 0; }

int load_rom_font(int16_t mode, const TextCell& cell, bool native, GlyphSet& glyphs, int16_t& result) {
    const RomFont rom = rom_font_of(mode);
    glyphs = new_glyph_set(rom.height, 8, 1, cell, native);
    if (!glyphs.table) {
        result = rc_memory;
        return 0;
    }
    const FarAddress at = font_address(rom.bios_font);
    if (at.segment != 0)
        hw::read_window(at.segment, at.offset, glyphs.table.get(), static_cast<std::size_t>(rom.height) * font_codes);
    return 1;
}

}  // namespace engine
