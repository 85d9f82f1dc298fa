#include "engine/readers/packed_pixels.h"

namespace engine {

void unpack_pixels(const uint8_t* packed, int32_t width, int bits, uint8_t* pixels) {
    const int per_byte = 8 / bits;
    const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
    int32_t x = 0;
    for (int32_t whole = width / per_byte; whole > 0; --whole) {
        uint8_t byte = *packed++;
        for (int shift = 8 - bits; shift >= 0; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
    if (x < width) {
        uint8_t byte = *packed;
        for (int shift = 8 - bits; x < width; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
}

}  // namespace engine
