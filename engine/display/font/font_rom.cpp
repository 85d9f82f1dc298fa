/*
 * Loads a ROM font by taking its height and BIOS font number from the mode table, asking the BIOS
 * for its address and copying the glyphs from there. Call load_rom_font only for modes that
 * mode_has_rom_font accepts.
 */
#include "engine/display/font/font_rom.h"

#include "engine/base/result_codes.h"
#include "engine/display/hw/video_bios.h"
#include "engine/display/hw/video_memory.h"
#include "engine/display/mode_table.h"

namespace engine {
namespace {

ModeRomFont rom_font_of(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor ? descriptor->rom_font : ModeRomFont{0, 0};
}

}  // namespace

bool mode_has_rom_font(int16_t mode) { return rom_font_of(mode).height != 0; }

int load_rom_font(int16_t mode, const TextCell& cell, bool native, GlyphSet& glyphs, int16_t& result) {
    const ModeRomFont rom = rom_font_of(mode);
    glyphs = new_glyph_set(rom.height, 8, 1, cell, native);
    if (!glyphs.table) {
        result = rc_memory;
        return 0;
    }
    const hw::BiosFontAddress at = hw::bios_font_address(rom.bios_font);
    // Segment 0 means no address was found; the table is already cleared, so the load still
    // succeeds.
    if (at.segment != 0)
        hw::read_window(at.segment, at.offset, glyphs.table.get(), static_cast<std::size_t>(rom.height) * font_codes);
    return 1;
}

}  // namespace engine
