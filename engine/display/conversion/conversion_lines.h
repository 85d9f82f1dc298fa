#pragma once
// Whole rows in each line format: where a row's pixels come from (directly
// from a contiguous run, or through the column map) and how each output format
// is written. Templates, so that every row is one tight loop with no call
// through a pointer per pixel. An output span holds exactly the row's bytes;
// the caller sizes it from the buffer it checked.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/display/conversion/dither.h"

namespace engine {

// Palette indices, one byte a pixel.
struct DirectIndices {
    std::span<const uint8_t> first;
    uint8_t index(std::size_t j) const { return first[j]; }
};

struct MappedIndices {
    std::span<const uint8_t> line;
    std::span<const int16_t> map;
    uint8_t index(std::size_t j) const { return line[static_cast<std::size_t>(map[j])]; }
};

// 4-bit indices from four bit planes, `stride` bytes apart; plane k holds bit
// k, the leftmost pixel in bit 7.
struct PlanarIndices {
    std::span<const uint8_t> planes;
    int stride;
    int first_column;
    uint8_t index(std::size_t j) const {
        int column = first_column + static_cast<int>(j);
        const uint8_t* byte = &planes[static_cast<std::size_t>(column >> 3)];
        int bit = 7 - (column & 7);
        return static_cast<uint8_t>(((byte[0] >> bit) & 1) | ((byte[stride] >> bit) & 1) << 1 |
                                    ((byte[2 * stride] >> bit) & 1) << 2 | ((byte[3 * stride] >> bit) & 1) << 3);
    }
};

// Red, green, blue triples.
struct DirectTriples {
    std::span<const uint8_t> first;
    Rgb colour(std::size_t j) const { return Rgb{first[3 * j], first[3 * j + 1], first[3 * j + 2]}; }
};

struct MappedTriples {
    std::span<const uint8_t> line;
    std::span<const int16_t> map;
    Rgb colour(std::size_t j) const {
        const auto at = 3 * static_cast<std::size_t>(map[j]);
        return Rgb{line[at], line[at + 1], line[at + 2]};
    }
};

// The colours of indices through a palette.
template <class Indices>
struct PaletteColours {
    Indices indices;
    const std::array<uint8_t, 768>& palette;
    Rgb colour(std::size_t j) const { return palette_entry(palette, indices.index(j)); }
};

// One byte a pixel: `out` holds the row's pixels.
template <class Indices>
void write_indices(std::span<uint8_t> out, const Indices& source) {
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = source.index(j);
}

template <class Colours>
void write_cube_dither(std::span<uint8_t> out, const Colours& source, DiffusionError& error,
                       std::span<const uint8_t, 256> cube_table, const std::array<uint8_t, 768>& screen_palette) {
    for (std::size_t j = 0; j < out.size(); ++j)
        out[j] = cube_pixel(source.colour(j), error, cube_table, screen_palette);
}

// Four planes of `planes.size() / 4` bytes, cleared first, for `cols` pixels;
// pixel j at bit 7 - (j & 7) of byte j / 8.
template <class Colours>
void write_sixteen_colour_dither(std::span<uint8_t> planes, int cols, const Colours& source, DiffusionError& error) {
    const std::size_t stride = planes.size() / 4;
    std::fill(planes.begin(), planes.end(), uint8_t{0});
    for (int j = 0; j < cols; ++j) {
        uint8_t index = sixteen_colour_pixel(source.colour(static_cast<std::size_t>(j)), error);
        uint8_t mask = static_cast<uint8_t>(0x80 >> (j & 7));
        for (std::size_t k = 0; k < 4; ++k)
            if (index & (1 << k)) planes[k * stride + static_cast<std::size_t>(j >> 3)] |= mask;
    }
}

inline void put_word(std::span<uint8_t> out, std::size_t j, uint16_t word) {
    out[2 * j] = static_cast<uint8_t>(word & 0xFF);
    out[2 * j + 1] = static_cast<uint8_t>(word >> 8);
}

// A 15-bit word a pixel: `out` holds two bytes for each.
template <class Colours>
void write_hi_colour(std::span<uint8_t> out, const Colours& source) {
    for (std::size_t j = 0; j < out.size() / 2; ++j) put_word(out, j, hi_colour_word(source.colour(j)));
}

template <class Colours>
void write_hi_colour_dither(std::span<uint8_t> out, const Colours& source, DiffusionError& error) {
    for (std::size_t j = 0; j < out.size() / 2; ++j) put_word(out, j, hi_colour_pixel(source.colour(j), error));
}

// Red, green, blue a pixel: `out` holds three bytes for each.
template <class Colours>
void write_triples(std::span<uint8_t> out, const Colours& source) {
    for (std::size_t j = 0; j < out.size() / 3; ++j) {
        Rgb c = source.colour(j);
        out[3 * j] = c.red;
        out[3 * j + 1] = c.green;
        out[3 * j + 2] = c.blue;
    }
}

// For each output pixel j, the four plane bits of source column map[j]; the
// output planes, `out.size() / 4` bytes apart, are cleared first. The source
// holds four planes `source_stride` bytes apart.
void pick_planes(std::span<uint8_t> out, std::span<const uint8_t> source, int source_stride,
                 std::span<const int16_t> map);

// The four planes from byte `first_byte` of each source plane to its end, at
// the start of each output plane of the same stride; the bytes after them 0.
// Both hold four planes of `stride` bytes.
void copy_planes_from(std::span<uint8_t> out, std::span<const uint8_t> source, int stride, int first_byte);

// Moves the pixels of the four planes, `planes.size() / 4` bytes each,
// `count` positions (at most 7) to the right, or to the left when negative;
// the bits that enter are 0.
void shift_planes(std::span<uint8_t> planes, int count);

}  // namespace engine
