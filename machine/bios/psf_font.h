#pragma once
// PC Screen Font files (versions 1 and 2), as the Linux console keeps them:
// a header, the glyph bitmaps, and a table giving each glyph's Unicode code
// points. Every count and offset is checked against the data.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace machine::bios {

struct PsfFont {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytes_per_row = 0;
    uint32_t glyph_count = 0;
    std::vector<uint8_t> glyphs;                          // glyph_count * height * bytes_per_row
    std::vector<std::pair<char32_t, uint32_t>> unicode;  // (code point, glyph), by code point

    // The glyph a code point is drawn with: the first that lists it.
    std::optional<uint32_t> glyph_for(char32_t code_point) const;
    // The rows of a glyph, `bytes_per_row` bytes each; empty for a bad index.
    std::span<const uint8_t> glyph(uint32_t index) const;
};

// Nothing for data that is no whole PSF font; a short or damaged Unicode
// table keeps what could be read.
std::optional<PsfFont> parse_psf(std::span<const uint8_t> data);

}  // namespace machine::bios
