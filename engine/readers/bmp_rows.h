#pragma once
// Stored BMP rows turned into the engine's line formats: a byte a pixel for 1
// and 8 bits, four bit planes for 4 bits, red, green, blue for 16 to 32 bits.
#include <array>
#include <cstdint>

#include "engine/readers/bmp_header.h"

namespace engine {

// One channel of a 16- or 32-bit pixel: its bits, and their value on the 0
// to 255 scale: up to 8 bits by repeating the bits (5-bit 31 gives 255),
// wider ones rounded, (v x 255 + top / 2) / top.
struct ColourChannel {
    uint32_t mask;
    uint8_t shift;  // to the mask's lowest bit
    uint32_t top;   // the largest value of more than 8 bits; 0 for 8 or fewer
    std::array<uint8_t, 256> widen;
};
// Red, green, blue and alpha (mask 0: none).
using ColourMasks = std::array<ColourChannel, 4>;

void prepare_colour_masks(const std::array<uint32_t, 3>& masks, uint32_t alpha_mask, ColourMasks& channels);

// Bytes that deliver_bmp_row writes.
uint32_t bmp_line_bytes(const BmpLayout& layout);

// `stored` holds the row's `row_length` bytes; `channels` serves 16 and 32
// bits. The 4-bit planes are (width + 7) / 8 bytes, each followed by a 0.
void deliver_bmp_row(const BmpLayout& layout, const uint8_t* stored, const ColourMasks* channels, uint8_t* line);

}  // namespace engine
