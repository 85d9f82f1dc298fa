#pragma once
// Colour reduction one pixel at a time: nearest-colour tables and
// one-dimensional error diffusion with fixed thresholds. The error runs from
// pixel to pixel and from the last pixel of a row to the first of the next.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/base/image_header.h"
#include "engine/base/palettes.h"

namespace engine {

// What the last pixel left to the next, per component.
struct DiffusionError {
    int16_t red;
    int16_t green;
    int16_t blue;
};

// A colour with its error added and each component held to 0..255.
inline Rgb with_error(Rgb colour, const DiffusionError& error) {
    auto clamp = [](int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); };
    return Rgb{clamp(colour.red + error.red), clamp(colour.green + error.green), clamp(colour.blue + error.blue)};
}

inline DiffusionError difference(Rgb wanted, Rgb shown) {
    return DiffusionError{static_cast<int16_t>(wanted.red - shown.red),
                          static_cast<int16_t>(wanted.green - shown.green),
                          static_cast<int16_t>(wanted.blue - shown.blue)};
}

// The 16-colour index of a colour by fixed thresholds: blue, green and red at
// 85 give bits 0 to 2, any component above 224 the bright bit.
inline uint8_t sixteen_colour_index(Rgb c) {
    int index = (c.blue >= 85 ? 1 : 0) | (c.green >= 85 ? 2 : 0) | (c.red >= 85 ? 4 : 0);
    if (c.red > 224 || c.green > 224 || c.blue > 224) index |= 8;
    return static_cast<uint8_t>(index);
}

// 16-colour dither of indexed and 24-bit sources on planar screens.
inline uint8_t sixteen_colour_pixel(Rgb colour, DiffusionError& error) {
    Rgb wanted = with_error(colour, error);
    uint8_t index = sixteen_colour_index(wanted);
    error = difference(wanted, ega_colours[index]);
    return index;
}

// The same for planar sources, where small errors are dropped.
inline uint8_t planar_dither_pixel(Rgb colour, DiffusionError& error) {
    uint8_t index = sixteen_colour_pixel(colour, error);
    auto drop_small = [](int16_t e) { return static_cast<int16_t>(e >= -9 && e <= 9 ? 0 : e); };
    error = DiffusionError{drop_small(error.red), drop_small(error.green), drop_small(error.blue)};
    return index;
}

// Cell of the 3-3-2 colour cube that a colour falls in.
inline int cube_cell(Rgb c) { return (c.red >> 5) * 32 + (c.green >> 5) * 4 + (c.blue >> 6); }

inline Rgb palette_entry(const std::array<uint8_t, 768>& palette, int index) {
    std::size_t at = static_cast<std::size_t>(index) * 3;
    return Rgb{palette[at], palette[at + 1], palette[at + 2]};
}

// Cube dither onto a palette screen: one table look-up per pixel; the error is
// taken against the screen's colour of the chosen entry.
inline uint8_t cube_pixel(Rgb colour, DiffusionError& error, std::span<const uint8_t, 256> cube_table,
                          const std::array<uint8_t, 768>& screen_palette) {
    Rgb wanted = with_error(colour, error);
    uint8_t index = cube_table[static_cast<std::size_t>(cube_cell(wanted))];
    error = difference(wanted, palette_entry(screen_palette, index));
    return index;
}

// Bits 14..10 red, 9..5 green, 4..0 blue.
inline uint16_t hi_colour_word(Rgb c) {
    return static_cast<uint16_t>((c.red >> 3) << 10 | (c.green >> 3) << 5 | (c.blue >> 3));
}

// 15-bit with error: the error is what the five bits could not show, of the
// unclamped sum, held to -255..255.
inline uint16_t hi_colour_pixel(Rgb colour, DiffusionError& error) {
    auto component = [](int value, int16_t& carried) {
        int sum = value + carried;
        int shown = std::clamp(sum, 0, 255) & ~7;
        carried = static_cast<int16_t>(std::clamp(sum - shown, -255, 255));
        return static_cast<uint8_t>(shown);
    };
    uint8_t red = component(colour.red, error.red);
    uint8_t green = component(colour.green, error.green);
    uint8_t blue = component(colour.blue, error.blue);
    return hi_colour_word(Rgb{red, green, blue});
}

// For each 3-3-2 cell, the nearest of the screen palette's 2^depth entries to
// the cell's colour (lowest index on ties). On 8-bit screens cells 0..15 and
// 32 take entries 32..47 and 32: entry 0 holds the background colour.
void build_cube_table(std::span<uint8_t, 256> table, const ScreenHeader& screen);

// Planar dither in place over every byte of the four planes (8 pixels a byte,
// `planes.size() / 4` bytes a plane), colours from `palette`.
void planar_dither(std::span<uint8_t> planes, const std::array<uint8_t, 768>& palette, DiffusionError& error);

}  // namespace engine
