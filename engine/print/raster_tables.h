#pragma once
// Fixed tables and colour helpers of the printer rows.
#include <array>
#include <cstdint>
#include <span>

namespace engine {

struct PrinterColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The tone curve of the dithered black and white, by grey level.
const std::array<int16_t, 256>& tone_curve();
// round(255 x (i / 255)^0.3), halves up.
const std::array<uint8_t, 256>& colour_gamma();
// The colour ink-jets' eight colours, index = red x 4 + green x 2 + blue.
const std::array<PrinterColour, 8>& ink_jet_colours();

// Indices of the ink-jet colours black and white.
constexpr uint8_t ink_black = 0;
constexpr uint8_t ink_white = 7;

// Fills 4096 entries: the nearest ink-jet colour of every 12-bit colour code.
void build_colour_cube(std::span<uint8_t, 4096> cube);
// Index of the 12-bit code of a colour into the colour cube.
constexpr int colour_code(int red, int green, int blue) { return (red >> 4) * 256 + (green >> 4) * 16 + (blue >> 4); }

// The ink-jet colour a dot of this colour prints in: the colour cube's
// choice, except that a grey prints black or white.
uint8_t ink_jet_index(std::span<const uint8_t, 4096> cube, int red, int green, int blue);

// (red x 30 + green x 59 + blue x 11) / 100.
constexpr int grey_level(int red, int green, int blue) { return (red * 30 + green * 59 + blue * 11) / 100; }
// Takes a fifth of the grey share out of the cyan (changes red only); a grey
// (cyan, magenta and yellow equal) passes unchanged.
PrinterColour cyan_correction(PrinterColour colour);
// v limited to 0..255.
constexpr int clamp_tone(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace engine
