#pragma once
// The engine's fixed colours and the saturated squares of every nearest-colour
// search.
#include <array>
#include <cstdint>

namespace engine {

struct Rgb {
    uint8_t red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 standard colours.
extern const std::array<Rgb, 16> ega_colours;
extern const std::array<Rgb, 2> mono_palette;
extern const std::array<Rgb, 4> cga_palette;

// Entry i of the standard palette in 6-bit DAC units (0..63): entries 0..15 the
// standard colours / 4, the rest a 3-3-2 cube whose green takes its low three
// bits from bits 3..5 of i.
Rgb standard_palette_6bit(int index);
// A 6-bit DAC value in 8 bits: v * 4 + (v >> 4).
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>(v * 4 + (v >> 4)); }

// d * d for d in -255..255, saturated at 12288 (from |d| = 111 on).
int32_t square_of_difference(int d);
// Sum of the saturated squares of the component differences.
int32_t colour_distance(Rgb a, Rgb b);

// The saturated squares as a table, entry d + 255 for d in -255..255, built on
// first use and kept for the life of the engine.
constexpr int square_table_offset = 255;
const std::array<int16_t, 511>& square_table();

}  // namespace engine
