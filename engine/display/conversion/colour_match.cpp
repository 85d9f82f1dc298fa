/*
 * Maps the standard colour scheme onto the palette a screen shows. The table is built on demand by
 * colour_index and kept in the display state until it is marked invalid. Its first 16 entries
 * stand for the standard colours and the rest for cells of a 3-3-2 cube. Cells that a palette
 * entry falls into take that entry directly; the others are filled by a nearest-colour search.
 */
#include "engine/display/conversion/colour_match.h"

#include <array>

#include "engine/base/palettes.h"
#include "engine/display/display_state.h"

namespace engine {
namespace {

constexpr int standard_colours = 16;

Rgb palette_entry(const ScreenHeader& screen, int index) {
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    return Rgb{screen.palette[at], screen.palette[at + 1], screen.palette[at + 2]};
}

// Entries of the palette a screen of this depth shows: 2 ^ depth, at most 256.
int palette_count(const ScreenHeader& screen) {
    const int depth = screen.bits_per_pixel;
    if (depth <= 0) return 1;
    return depth >= 8 ? 256 : 1 << depth;
}

// 3-3-2 cell of an 8-bit colour.
int cube_cell(Rgb c) { return (c.red & 0xE0) | ((c.green >> 3) & 0x1C) | (c.blue >> 6); }

// The colour a cube cell stands for.
Rgb cell_colour(int c) {
    // Spreads the few bits of a level over 0 to 255: level 7 gives 7 * 36 = 252 plus its top two
    // bits, 3, so 255; blue level 3 gives 3 * 85 = 255.
    return Rgb{static_cast<uint8_t>((((c >> 5) & 7) * 36) | ((c >> 6) & 3)),
               static_cast<uint8_t>(((c >> 2) & 7) * 36 + ((c >> 3) & 3)), static_cast<uint8_t>((c & 3) * 85)};
}

// Where the search for the nearest entry starts; of equally near entries the
// first one met is kept.
enum class SearchFrom { top, bottom };

// The strict comparison below keeps the first of equally near entries, so from the top the highest
// index wins a tie and from the bottom the lowest. An exact match ends the search early.
int nearest_entry(const ScreenHeader& screen, int count, Rgb wanted, SearchFrom start) {
    const bool downwards = start == SearchFrom::top;
    int best = downwards ? count - 1 : 0;
    int32_t best_distance = INT32_MAX;
    for (int step = 0; step < count; ++step) {
        const int p = downwards ? count - 1 - step : step;
        const int32_t distance = colour_distance(palette_entry(screen, p), wanted);
        if (distance < best_distance) {
            best_distance = distance;
            best = p;
            if (distance == 0) break;
        }
    }
    return best;
}

}  // namespace

void build_colour_match_table(const ScreenHeader& screen) {
    ColourMatch& match = display_state().colour_match;
    const int count = palette_count(screen);
    std::array<bool, 256> seen{};
    // Cells the palette holds exactly take the lowest entry in them.
    for (int p = count - 1; p >= 1; --p) {
        const int cell = cube_cell(palette_entry(screen, p));
        // Table entries 0 to 15 belong to the standard colours, so a dark palette colour whose
        // cell falls there must not claim one.
        if (cell < standard_colours) continue;
        // Counting down lets a lower entry overwrite a higher one in the same cell.
        match.table[static_cast<std::size_t>(cell)] = static_cast<uint8_t>(p);
        seen[static_cast<std::size_t>(cell)] = true;
    }
    for (int k = 0; k < standard_colours; ++k)
        match.table[static_cast<std::size_t>(k)] =
            static_cast<uint8_t>(nearest_entry(screen, count, ega_colours[static_cast<std::size_t>(k)], SearchFrom::top));
    if (count > standard_colours) {
        for (int c = 255; c >= standard_colours; --c) {
            // Searching these cells as well would replace the entry found in the cell with one
            // nearest to the cell's representative colour.
            if (seen[static_cast<std::size_t>(c)]) continue;
            match.table[static_cast<std::size_t>(c)] =
                static_cast<uint8_t>(nearest_entry(screen, count, cell_colour(c), SearchFrom::bottom));
        }
    }
    match.valid = true;
}

void invalidate_colour_match_table() { display_state().colour_match.valid = false; }

bool colour_match_table_valid() { return display_state().colour_match.valid; }

uint8_t colour_index(int colour_number, const ScreenHeader& screen) {
    if (colour_number < 0 || colour_number > 511) return 0;
    // Direct palette indices need no table; number 300, by contrast, reads table entry 44.
    if (colour_number < 256) return static_cast<uint8_t>(colour_number);
    if (!colour_match_table_valid()) build_colour_match_table(screen);
    return display_state().colour_match.table[static_cast<std::size_t>(colour_number - 256)];
}

}  // namespace engine
