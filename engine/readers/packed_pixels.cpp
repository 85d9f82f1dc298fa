/*
 * Expands rows of packed 1- and 2-bit pixels into a byte a pixel. One path copies eight ready-made
 * pixels for each byte from a table, the other shifts each pixel out in turn.
 */
#include "engine/readers/packed_pixels.h"

#include <array>
#include <cstring>

namespace engine {
namespace {

// The eight pixels of every byte, first pixel in the first byte of the eight.
std::array<std::array<uint8_t, 8>, 256> make_bit_pixels() {
    std::array<std::array<uint8_t, 8>, 256> table{};
    // Entry k takes bit 7 - k: byte 0xA0 becomes 1, 0, 1, 0, 0, 0, 0, 0.
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        for (std::size_t k = 0; k < 8; ++k) table[byte][k] = static_cast<uint8_t>((byte >> (7 - k)) & 1);
    return table;
}

}  // namespace

void unpack_bits(const uint8_t* packed, int32_t width, uint8_t invert, uint8_t* pixels) {
    static const std::array<std::array<uint8_t, 8>, 256> bit_pixels = make_bit_pixels();
    if (width <= 0) return;
    const auto whole = static_cast<std::size_t>(width) / 8;
    for (std::size_t i = 0; i < whole; ++i) std::memcpy(pixels + 8 * i, bit_pixels[packed[i] ^ invert].data(), 8);
    const std::size_t rest = static_cast<std::size_t>(width) % 8;
    // Width 10 takes one whole byte, then two entries from packed[1]; with no rest, the byte after
    // the row is not read.
    if (rest) std::memcpy(pixels + 8 * whole, bit_pixels[packed[whole] ^ invert].data(), rest);
}

void unpack_pixels(const uint8_t* packed, int32_t width, int bits, uint8_t* pixels) {
    const int per_byte = 8 / bits;
    const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
    int32_t x = 0;
    for (int32_t whole = width / per_byte; whole > 0; --whole) {
        uint8_t byte = *packed++;
        for (int shift = 8 - bits; shift >= 0; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
    // At 2 bits, width 5 leaves one pixel, taken from the next byte's top two bits.
    if (x < width) {
        uint8_t byte = *packed;
        for (int shift = 8 - bits; x < width; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
}

}  // namespace engine
