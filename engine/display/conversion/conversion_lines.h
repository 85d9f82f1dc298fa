#pragma once
// Whole rows in each line format: where a row's pixels come from (directly
// from a contiguous run, or through the column map) and how each output format
// is written. Templates, so that every row is one tight loop with no call
// through a pointer per pixel.
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/display/conversion/dither.h"

namespace engine {

// Palette indices, one byte a pixel.
struct DirectIndices {
    const uint8_t* first;
    uint8_t index(int j) const { return first[j]; }
};

struct MappedIndices {
    const uint8_t* line;
    const int16_t* map;
    uint8_t index(int j) const { return line[map[j]]; }
};

// 4-bit indices from four bit planes, `stride` bytes apart; plane k holds bit
// k, the leftmost pixel in bit 7.
struct PlanarIndices {
    const uint8_t* planes;
    int stride;
    int first_column;
    uint8_t index(int j) const {
        int column = first_column + j;
        const uint8_t* byte = planes + (column >> 3);
        int bit = 7 - (column & 7);
        return static_cast<uint8_t>(((byte[0] >> bit) & 1) | ((byte[stride] >> bit) & 1) << 1 |
                                    ((byte[2 * stride] >> bit) & 1) << 2 | ((byte[3 * stride] >> bit) & 1) << 3);
    }
};

// Red, green, blue triples.
struct DirectTriples {
    const uint8_t* first;
    Rgb colour(int j) const {
        const uint8_t* p = first + 3 * j;
        return Rgb{p[0], p[1], p[2]};
    }
};

struct MappedTriples {
    const uint8_t* line;
    const int16_t* map;
    Rgb colour(int j) const {
        const uint8_t* p = line + 3 * map[j];
        return Rgb{p[0], p[1], p[2]};
    }
};

// The colours of indices through a palette.
template <class Indices>
struct PaletteColours {
    Indices indices;
    const std::array<uint8_t, 768>& palette;
    Rgb colour(int j) const { return palette_entry(palette, indices.index(j)); }
};

template <class Indices>
void write_indices(uint8_t* out, int cols, const Indices& source) {
    for (int j = 0; j < cols; ++j) out[j] = source.index(j);
}

template <class Colours>
void write_cube_dither(uint8_t* out, int cols, const Colours& source, DiffusionError& error,
                       const uint8_t* cube_table, const std::array<uint8_t, 768>& screen_palette) {
    for (int j = 0; j < cols; ++j) out[j] = cube_pixel(source.colour(j), error, cube_table, screen_palette);
}

// Four planes `stride` bytes apart, cleared first; pixel j at bit 7 - (j & 7)
// of byte j / 8.
template <class Colours>
void write_sixteen_colour_dither(uint8_t* planes, int stride, int cols, const Colours& source,
                                 DiffusionError& error) {
    std::memset(planes, 0, static_cast<std::size_t>(4 * stride));
    for (int j = 0; j < cols; ++j) {
        uint8_t index = sixteen_colour_pixel(source.colour(j), error);
        uint8_t mask = static_cast<uint8_t>(0x80 >> (j & 7));
        for (int k = 0; k < 4; ++k)
            if (index & (1 << k)) planes[k * stride + (j >> 3)] |= mask;
    }
}

inline void put_word(uint8_t* out, int j, uint16_t word) {
    out[2 * j] = static_cast<uint8_t>(word & 0xFF);
    out[2 * j + 1] = static_cast<uint8_t>(word >> 8);
}

template <class Colours>
void write_hi_colour(uint8_t* out, int cols, const Colours& source) {
    for (int j = 0; j < cols; ++j) put_word(out, j, hi_colour_word(source.colour(j)));
}

template <class Colours>
void write_hi_colour_dither(uint8_t* out, int cols, const Colours& source, DiffusionError& error) {
    for (int j = 0; j < cols; ++j) put_word(out, j, hi_colour_pixel(source.colour(j), error));
}

template <class Colours>
void write_triples(uint8_t* out, int cols, const Colours& source) {
    for (int j = 0; j < cols; ++j) {
        Rgb c = source.colour(j);
        out[3 * j] = c.red;
        out[3 * j + 1] = c.green;
        out[3 * j + 2] = c.blue;
    }
}

// For each output pixel j, the four plane bits of source column map[j]; the
// output planes, `out_stride` bytes apart, are cleared first.
void pick_planes(uint8_t* out, int out_stride, int cols, const uint8_t* source, int source_stride,
                 const int16_t* map);

// The four planes from byte `first_byte` of each source plane to its end, at
// the start of each output plane of the same stride; the bytes after them 0.
void copy_planes_from(uint8_t* out, const uint8_t* source, int stride, int first_byte);

// Moves the pixels of the four planes `count` positions (at most 7) to the
// right, or to the left when negative; the bits that enter are 0.
void shift_planes(uint8_t* planes, int stride, int count);

}  // namespace engine
