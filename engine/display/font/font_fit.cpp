/*
 * Copies a font's glyphs into a new table shaped like the mode's text cell, then swaps that table
 * in. Since the new table starts cleared, the space around smaller glyphs is blank, except where
 * line-drawing characters are stretched.
 */
#include "engine/display/font/font_fit.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr int first_line_code = 176;
constexpr int last_line_code = 223;

// Horizontal strokes that reach the font's last column go on to the cell's
// right edge.
void extend_right(uint8_t* row, int font_width, int cell_row_bytes) {
    // For a 4-pixel font in an 8-pixel cell the last column is 3, tested with 0x10; a set pixel
    // there turns the row's low bits into 0x1F, filling columns 3 to 7.
    const int last = font_width - 1;
    const int byte = last / 8;
    const auto bit = static_cast<uint8_t>(0x80 >> (last & 7));
    if (!(row[byte] & bit)) return;
    row[byte] |= static_cast<uint8_t>(0xFF >> (last & 7));
    std::memset(row + byte + 1, 0xFF, static_cast<std::size_t>(cell_row_bytes - byte - 1));
}

}  // namespace

bool fit_glyphs(GlyphSet& glyphs, const TextCell& cell) {
    // The shape passed is already the cell's, so the native flag merely keeps the table at exactly
    // that size.
    GlyphSet fitted = new_glyph_set(cell.height, cell.width, static_cast<int>(glyph_row_bytes(cell.width)), cell, true);
    if (!fitted.table) return false;
    const int cell_row_bytes = fitted.bytes_per_row;
    const int rows = std::min<int>(cell.height, glyphs.height);
    const int bytes = std::min<int>(cell_row_bytes, glyphs.bytes_per_row);
    const std::size_t cell_size = static_cast<std::size_t>(cell_row_bytes) * cell.height;
    const std::size_t glyph_size = static_cast<std::size_t>(glyphs.bytes_per_row) * glyphs.height;
    for (int c = 0; c < font_codes; ++c) {
        uint8_t* target = fitted.table.get() + c * cell_size;
        const uint8_t* source = glyphs.table.get() + c * glyph_size;
        for (int j = 0; j < rows; ++j)
            std::memcpy(target + j * cell_row_bytes, source + j * glyphs.bytes_per_row, static_cast<std::size_t>(bytes));
        if (c < first_line_code || c > last_line_code) continue;
        if (glyphs.width < cell.width)
            for (int j = 0; j < rows; ++j) extend_right(target + j * cell_row_bytes, glyphs.width, cell_row_bytes);
        // Runs after the rightward stretch, so the repeated bottom row carries the extended
        // strokes too.
        for (int j = rows; j < cell.height && rows > 0; ++j)
            std::memcpy(target + j * cell_row_bytes, target + (rows - 1) * cell_row_bytes,
                        static_cast<std::size_t>(cell_row_bytes));
    }
    glyphs = std::move(fitted);
    return true;
}

}  // namespace engine
