#pragma once
// Font files: a 10-byte header ("TR", height, width, first and last code,
// three unused bytes, bytes per row), 255 bytes not read, then the glyphs of
// the codes first to last. The built-in font has the same layout.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/display/font/font_glyphs.h"

namespace engine {

struct FontHeader {
    uint8_t signature[2];
    uint8_t height;
    uint8_t width;
    uint8_t first;
    uint8_t last;
    uint8_t unused[3];
    uint8_t bytes_per_row;
};
static_assert(sizeof(FontHeader) == 10);

constexpr uint32_t font_skipped_bytes = 255;
constexpr uint32_t font_glyphs_offset = sizeof(FontHeader) + font_skipped_bytes;

// Bytes of the glyphs first to last.
uint32_t font_glyph_bytes(const FontHeader& header);

// Loads the font file `name` into `glyphs` with the file window off. Returns
// 1, or 0 with `result` 42 (no such file, not a font) or 80 (no memory).
int load_font_file(std::string_view name, const TextCell& cell, bool native, GlyphSet& glyphs, int16_t& result);

// The same for a font image already in memory (the built-in font).
int load_font_image(std::span<const uint8_t> image, const TextCell& cell, bool native, GlyphSet& glyphs,
                    int16_t& result);

}  // namespace engine
