/*
 * Converts one stored row into the line format for its depth. deliver_bmp_row picks the
 * conversion, and bmp_line_bytes gives the size the line needs. For 16 and 32 bits
 * prepare_colour_masks has to fill the channel tables first; they then serve all rows of the
 * picture. Nothing is kept from one row to the next, so rows may come in any order.
 */
#include "engine/readers/bmp_rows.h"

#include <bit>
#include <cstring>

#include "engine/base/reader.h"
#include "engine/readers/colour_mixing.h"
#include "engine/readers/packed_pixels.h"

namespace engine {
namespace {

// For a byte of two 4-bit pixels: byte k of the entry holds bit k of the left
// pixel in bit 1 and bit k of the right pixel in bit 0.
constexpr std::array<uint32_t, 256> make_plane_spread() {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t entry = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t left = (byte >> (4 + k)) & 1;
            uint32_t right = (byte >> k) & 1;
            // For byte 0x94 the left pixel is 1001 and the right 0100, so bytes 0 to 3 of the
            // entry are 2, 0, 1, 2.
            entry |= ((left << 1) | right) << (8 * k);
        }
        table[byte] = entry;
    }
    return table;
}
constexpr std::array<uint32_t, 256> plane_spread = make_plane_spread();

// Packed 4-bit pixels (left pixel in the high nibble) as four planes; eight
// pixels come from four stored bytes, which the padded row always holds.
void split_planes(const uint8_t* stored, int32_t width, uint8_t* line) {
    const uint32_t plane_bytes = bit_plane_bytes(width);
    // The extra byte is the 0 written after each plane.
    const uint32_t stride = plane_bytes + 1;
    for (uint32_t group = 0; group < plane_bytes; ++group) {
        const uint8_t* four = stored + group * 4;
        // An entry uses just the two low bits of each of its bytes, so four entries shifted by 6,
        // 4, 2 and 0 fill the bytes without spilling into the next plane. The first stored byte
        // holds the leftmost pixels and gets the top bits.
        uint32_t planes = (plane_spread[four[0]] << 6) | (plane_spread[four[1]] << 4) |
                          (plane_spread[four[2]] << 2) | plane_spread[four[3]];
        for (uint32_t k = 0; k < 4; ++k) line[k * stride + group] = static_cast<uint8_t>(planes >> (8 * k));
    }
    // Pixels past the width come from fill bytes: cleared.
    const uint8_t last_mask = static_cast<uint8_t>(0xFF00u >> (width % 8 == 0 ? 8 : width % 8));
    for (uint32_t k = 0; k < 4; ++k) {
        line[k * stride + plane_bytes - 1] &= last_mask;
        line[k * stride + plane_bytes] = 0;
    }
}

void reverse_triples(const uint8_t* stored, int32_t width, uint8_t* line) {
    for (int32_t x = 0; x < width; ++x, stored += 3, line += 3) {
        line[0] = stored[2];
        line[1] = stored[1];
        line[2] = stored[0];
    }
}

// A top of 0 means the value indexes the table; a mask of 0 gives value 0 and entry 0. Wider
// channels are scaled in 64 bits, as a 32-bit value times 255 would overflow: 512 of 1023 gives
// (130560 + 511) / 1023 = 128.
uint8_t channel_value(const ColourChannel& channel, uint32_t pixel) {
    const uint32_t value = (pixel & channel.mask) >> channel.shift;
    if (channel.top == 0) return channel.widen[value];
    return static_cast<uint8_t>((uint64_t{value} * 255 + channel.top / 2) / channel.top);
}

constexpr std::size_t alpha_channel = 3;

template <int BytesPerPixel>
void widen_masked(const uint8_t* stored, int32_t width, const ColourMasks& channels, uint8_t* line) {
    const bool alpha = channels[alpha_channel].mask != 0;
    for (int32_t x = 0; x < width; ++x, stored += BytesPerPixel, line += 3) {
        uint32_t pixel = 0;
        // Put together from single bytes, lowest first, so neither the machine's byte order nor
        // the row's alignment matters.
        for (int i = 0; i < BytesPerPixel; ++i) pixel |= uint32_t(stored[i]) << (8 * i);
        const unsigned opacity = alpha ? channel_value(channels[alpha_channel], pixel) : 255;
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned colour = channel_value(channels[c], pixel);
            line[c] = laid_over(colour, opacity);
        }
    }
}

// The value of `bits` (1 to 8) bits repeated from the top of a byte down.
uint8_t repeat_bits(uint32_t value, int bits) {
    uint32_t wide = 0;
    // Five bits of value 19 (10011) go in at shift 3 as 152, then at shift -2 as 4, which makes
    // 156 (10011100).
    for (int shift = 8 - bits; shift > -bits; shift -= bits) wide |= shift >= 0 ? value << shift : value >> -shift;
    return static_cast<uint8_t>(wide);
}

}  // namespace

void prepare_colour_masks(const std::array<uint32_t, 3>& masks, uint32_t alpha_mask, ColourMasks& channels) {
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const uint32_t mask = c < masks.size() ? masks[c] : alpha_mask;
        ColourChannel& channel = channels[c];
        // Resets whatever an earlier picture left. With a mask of 0 the channel then stays all
        // zero, which widen_masked takes as no alpha.
        channel = ColourChannel{mask, 0, 0, {}};
        if (mask == 0) continue;
        channel.shift = static_cast<uint8_t>(std::countr_zero(mask));
        // Counts from the lowest to the highest set bit of the mask, gaps included.
        const int bits = std::bit_width(mask >> channel.shift);
        if (bits > 8) {
            // Shifting a 32-bit value by 32 is undefined, so a full mask gets its top directly.
            channel.top = bits >= 32 ? ~uint32_t{0} : (uint32_t{1} << bits) - 1;
            continue;
        }
        for (uint32_t value = 0; value < (1u << bits); ++value) channel.widen[value] = repeat_bits(value, bits);
    }
}

uint32_t bmp_line_bytes(const BmpLayout& layout) {
    const auto width = static_cast<uint32_t>(layout.width);
    switch (layout.depth) {
        case 1: case 8: return width;
        case 4: return four_plane_bytes(bit_plane_bytes(layout.width));
        case 16: case 24: case 32: return 3 * width;
        default: return 0;
    }
}

// `channels` is dereferenced for 16 and 32 bits only and may be null for other depths.
void deliver_bmp_row(const BmpLayout& layout, const uint8_t* stored, const ColourMasks* channels, uint8_t* line) {
    switch (layout.depth) {
        case 1: unpack_pixels(stored, layout.width, 1, line); break;
        case 4: split_planes(stored, layout.width, line); break;
        case 8: std::memcpy(line, stored, static_cast<std::size_t>(layout.width)); break;
        case 16: widen_masked<2>(stored, layout.width, *channels, line); break;
        case 24: reverse_triples(stored, layout.width, line); break;
        case 32: widen_masked<4>(stored, layout.width, *channels, line); break;
        default: break;
    }
}

}  // namespace engine
