#pragma once
// Rows of 1 or 2 bits a pixel, as PCX, BMP and TIFF store them, unpacked into
// a byte a pixel.
#include <cstdint>

namespace engine {

// Pixels of `bits` (1 or 2) packed most significant first, one byte each.
void unpack_pixels(const uint8_t* packed, int32_t width, int bits, uint8_t* pixels);

// Pixels of 1 bit, each byte of `packed` first xor-ed with `invert` (0 or 0xFF):
// eight pixels a step.
void unpack_bits(const uint8_t* packed, int32_t width, uint8_t invert, uint8_t* pixels);

}  // namespace engine
