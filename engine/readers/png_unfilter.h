#pragma once
// The five row filters of PNG picture data undone in place, each row against
// the row above it as it was after its own filter was undone.
#include <cstddef>
#include <cstdint>

namespace engine {

// The filter types a row may name; any other value breaks the picture.
enum class PngFilter : uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// Undoes `filter` on `row` (`length` bytes, without the filter byte) against
// `prior` (the row above, all zero above the first row); `bpp` is the bytes
// of a pixel, at least 1. Both rows have `png_unfilter_slack` readable bytes
// past their end. False, and `row` untouched, for a filter type above 4.
bool png_unfilter_row(uint8_t filter, uint8_t* row, const uint8_t* prior, std::size_t length, unsigned bpp);

// True when two Paeth rows one under the other are undone faster together
// than one by one (pixels of `bpp` bytes).
bool png_paeth_pairs(unsigned bpp);
// Undoes Paeth on `first` against `prior` and on `second` against `first`.
void png_unfilter_paeth_pair(uint8_t* first, uint8_t* second, const uint8_t* prior, std::size_t length, unsigned bpp);

// Bytes past a row's end that the unfilter may read (never write).
constexpr std::size_t png_unfilter_slack = 16;

}  // namespace engine
