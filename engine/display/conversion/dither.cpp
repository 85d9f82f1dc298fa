/*
 * Builds the table that gives each 3-3-2 colour cell a screen palette entry, and dithers
 * four-plane rows in place. The table is filled by an exhaustive palette search per cell, so that
 * cube_pixel needs just one look-up. The planar dither reads and updates the caller's error, which
 * links successive calls.
 */
#include "engine/display/conversion/dither.h"

namespace engine {
namespace {

constexpr int no_distance_yet = 30000;

// The cell's colour in 6-bit DAC units.
Rgb cell_colour_6bit(int cell) {
    // Both scales end at 63: 7 x 9 and 3 x 21. Cell 227 (binary 111 000 11) gives red 63, green 0,
    // blue 63.
    return Rgb{static_cast<uint8_t>(((cell >> 5) & 7) * 9), static_cast<uint8_t>(((cell >> 2) & 7) * 9),
               static_cast<uint8_t>((cell & 3) * 21)};
}

int distance_6bit(Rgb screen_colour, Rgb reference) {
    const auto& squares = square_table();
    // The screen component is cut from 8 to 6 bits to match the reference, so differences run from
    // -63 to 63; the offset makes them valid indices.
    auto square = [&](uint8_t component, uint8_t wanted) {
        return squares[static_cast<std::size_t>((component >> 2) - wanted + square_table_offset)];
    };
    return square(screen_colour.red, reference.red) + square(screen_colour.green, reference.green) +
           square(screen_colour.blue, reference.blue);
}

uint8_t nearest_entry(const std::array<uint8_t, 768>& palette, int count, Rgb reference) {
    int best = no_distance_yet;
    uint8_t choice = 0;
    for (int p = 0; p < count; ++p) {
        int distance = distance_6bit(palette_entry(palette, p), reference);
        // Strictly less, so the lowest index wins a tie.
        if (distance < best) {
            best = distance;
            choice = static_cast<uint8_t>(p);
        }
    }
    return choice;
}

}  // namespace

void build_cube_table(std::span<uint8_t, 256> table, const ScreenHeader& screen) {
    // The clamp keeps the count within 2 to 256, which fits the palette's 768 bytes and a one-byte
    // index.
    int count = 1 << std::clamp<int>(screen.bits_per_pixel, 1, 8);
    for (std::size_t cell = 0; cell < table.size(); ++cell)
        table[cell] = nearest_entry(screen.palette, count, cell_colour_6bit(static_cast<int>(cell)));
    // Has to follow the search, whose results for these cells it replaces.
    if (screen.bits_per_pixel == 8) {
        for (std::size_t cell = 0; cell < 16; ++cell) table[cell] = static_cast<uint8_t>(32 + cell);
        table[32] = 32;
    }
}

void planar_dither(std::span<uint8_t> planes, const std::array<uint8_t, 768>& palette, DiffusionError& error) {
    const std::size_t stride = planes.size() / 4;
    const std::span<uint8_t> plane[4] = {planes.subspan(0, stride), planes.subspan(stride, stride),
                                         planes.subspan(2 * stride, stride), planes.subspan(3 * stride, stride)};
    for (std::size_t at = 0; at < stride; ++at) {
        // Collected aside, because all eight pixels must be read from the plane bytes before any
        // of these is overwritten.
        uint8_t out[4] = {0, 0, 0, 0};
        // Bit 7 first, so that the error travels from left to right.
        for (int bit = 7; bit >= 0; --bit) {
            int index = 0;
            for (int k = 0; k < 4; ++k) index |= ((plane[k][at] >> bit) & 1) << k;
            uint8_t shown = planar_dither_pixel(palette_entry(palette, index), error);
            for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(out[k] | ((shown >> k) & 1) << bit);
        }
        for (int k = 0; k < 4; ++k) plane[k][at] = out[k];
    }
}

}  // namespace engine
