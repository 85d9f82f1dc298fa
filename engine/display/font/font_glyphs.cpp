/*
 * Supplies the two things font loaders start from: the text cell of a mode, looked up in the mode
 * table, and a zeroed glyph table with its dimensions filled in.
 */
#include "engine/display/font/font_glyphs.h"

#include <algorithm>
#include <cstring>

#include "engine/display/mode_table.h"

namespace engine {

TextCell text_cell(int16_t mode) {
    // A number that is no mode gets the cell of the 320-pixel modes.
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    // The fallback is dereferenced unchecked, so the mode table must always hold text_mode.
    const ModeTextCell cell = descriptor ? descriptor->cell : mode_descriptor(text_mode)->cell;
    return {cell.screen_width, cell.height, cell.width};
}

GlyphSet new_glyph_set(int height, int width, int bytes_per_row, const TextCell& cell, bool native) {
    const uint32_t font_bytes = static_cast<uint32_t>(height) * static_cast<uint32_t>(bytes_per_row) * font_codes;
    const uint32_t cell_bytes = glyph_row_bytes(cell.width) * static_cast<uint32_t>(cell.height) * font_codes;
    GlyphSet glyphs;
    glyphs.height = static_cast<int16_t>(height);
    glyphs.width = static_cast<int16_t>(width);
    glyphs.bytes_per_row = static_cast<int16_t>(bytes_per_row);
    // An 8 x 16 font needs 4096 bytes, but a 12 x 30 cell needs 2 * 30 * 256 = 15360, which is
    // then the size.
    glyphs.table_size = native ? font_bytes : std::max(font_bytes, cell_bytes);
    glyphs.table = block_buffer(glyphs.table_size);
    if (glyphs.table) std::memset(glyphs.table.get(), 0, glyphs.table_size);
    return glyphs;
}

}  // namespace engine
