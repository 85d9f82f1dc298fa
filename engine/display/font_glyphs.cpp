/*
 * Maps each video mode to its text cell and allocates cleared glyph tables for the font loaders.
 * The cell matters to the allocation too, because a font that is not used at native size gets a
 * table at least as large as the cell's.
 */
#include "engine/display/font_glyphs.h"

#include <algorithm>
#include <cstring>

namespace engine {

TextCell text_cell(int16_t mode) {
    // The values are screen width, cell height and cell width, in that order; unlisted modes share
    // the 320-pixel cell.
    switch (mode) {
        case 6: case 14: return {640, 8, 8};
        case 16: return {640, 14, 8};
        case 18: case 41: case 51: case 71: return {640, 19, 8};
        case 30: case 42: case 52: case 72: return {800, 24, 10};
        case 31: case 43: case 53: case 73: return {1024, 30, 12};
        case 40: return {640, 16, 8};
        case 99: return {720, 14, 9};
        default: return {320, 8, 4};
    }
}

GlyphSet new_glyph_set(int height, int width, int bytes_per_row, const TextCell& cell, bool native) {
    const uint32_t font_bytes = static_cast<uint32_t>(height) * static_cast<uint32_t>(bytes_per_row) * font_codes;
    const uint32_t cell_bytes = glyph_row_bytes(cell.width) * static_cast<uint32_t>(cell.height) * font_codes;
    GlyphSet glyphs;
    glyphs.height = static_cast<int16_t>(height);
    glyphs.width = static_cast<int16_t>(width);
    glyphs.bytes_per_row = static_cast<int16_t>(bytes_per_row);
    // For a 10 x 24 cell this compares the font's bytes with 2 * 24 * 256 = 12288.
    glyphs.table_size = native ? font_bytes : std::max(font_bytes, cell_bytes);
    glyphs.table = block_buffer(glyphs.table_size);
    if (glyphs.table) std::memset(glyphs.table.get(), 0, glyphs.table_size);
    return glyphs;
}

}  // namespace engine
