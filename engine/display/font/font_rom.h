#pragma once
// The display adapter's ROM fonts, found through the video BIOS.
#include <cstdint>

#include "engine/display/font/font_glyphs.h"

namespace engine {

// True when the mode draws text with a ROM font (8 x 8, 8 x 14 or 8 x 16).
bool mode_has_rom_font(int16_t mode);

// Copies the mode's ROM font, all 256 codes, into `glyphs`. Returns 1, or 0
// with `result` 80 when the pool has no room. An adapter whose BIOS does not
// tell where its fonts are leaves the glyphs blank.
int load_rom_font(int16_t mode, const TextCell& cell, bool native, GlyphSet& glyphs, int16_t& result);

}  // namespace engine
