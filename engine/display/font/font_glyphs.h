#pragma once
// The glyphs of a font as loaded, before and after fitting into the text cell:
// 256 glyphs of `height` rows of `bytes_per_row` bytes, glyph c at
// c * height * bytes_per_row, the leftmost pixel in bit 7 of a row's first
// byte; codes a font does not define are all zero.
#include <cstdint>

#include "engine/base/blocks.h"

namespace engine {

constexpr int font_codes = 256;

// The text cell of an engine video mode, and the screen width text is clipped to.
struct TextCell {
    int16_t screen_width;
    int16_t height;
    int16_t width;
};
TextCell text_cell(int16_t mode);

struct GlyphSet {
    int16_t height = 0;
    int16_t width = 0;
    int16_t bytes_per_row = 0;
    BlockBuffer table;
    uint32_t table_size = 0;
};

constexpr uint32_t glyph_row_bytes(int width) { return static_cast<uint32_t>(width + 7) / 8; }

// A cleared table for a font of this shape: the font's own size when used at
// native size or when that is not smaller than the cell's, else the cell's.
// The set's table stays null when the pool cannot meet it.
GlyphSet new_glyph_set(int height, int width, int bytes_per_row, const TextCell& cell, bool native);

}  // namespace engine
