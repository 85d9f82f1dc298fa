#pragma once
// The module state shared by the map building and the row conversion.
#include <array>
#include <cstdint>
#include <span>

#include "engine/base/blocks.h"

namespace engine {

// Current and next accumulators of one error-diffused channel, each
// scaled cols + 2 entries.
struct ErrorRows {
    BlockBuffer current;
    BlockBuffer next;
    std::span<int16_t> current_row() const;
    std::span<int16_t> next_row() const;
    // Next becomes current; the new next is cleared for the scaled columns only.
    void advance(int32_t cols);
};

struct RasterState {
    BlockBuffer column_map;
    int32_t cols = 0;  // entries of the column map
    bool columns_consecutive = false;  // each entry one more than the one before
    int16_t lowest_column = 0;         // the least and greatest entry
    int16_t highest_column = 0;
    int32_t row_num = 1;
    int32_t row_den = 1;
    int16_t row_offset = 0;
    BlockBuffer colour_cube;         // 4096 entries, drivers 3 to 5
    std::array<ErrorRows, 3> errors;  // grey in [0]; red, green, blue for colour
    int32_t error_entries = 0;        // cols + 2
    BlockBuffer plane_indices;        // a 4-bit row as one index a pixel
    int16_t plane_width = 0;          // pixels of that row
    int32_t plane_stride = 0;         // bytes from one plane to the next in the source row
};

RasterState& raster_state();

}  // namespace engine
