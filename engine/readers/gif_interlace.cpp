/*
 * Converts between data order and picture order by walking the passes in turn and counting the
 * rows each holds.
 */
#include "engine/readers/gif_interlace.h"

#include <array>

namespace engine {
namespace {

struct Pass {
    int32_t first_row;
    int32_t step;
};
constexpr std::array<Pass, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

int32_t rows_in(const Pass& pass, int32_t height) {
    // Rounds up: height 10 gives the passes 2, 1, 2 and 5 rows.
    return height > pass.first_row ? (height - pass.first_row + pass.step - 1) / pass.step : 0;
}

}  // namespace

int32_t interlaced_picture_row(int32_t stored, int32_t height) {
    for (const Pass& pass : passes) {
        int32_t rows = rows_in(pass, height);
        if (stored < rows) return pass.first_row + stored * pass.step;
        // With height 10, stored row 4 drops to 2, then 1, and the third pass gives 2 + 1 * 4 =
        // row 6.
        stored -= rows;
    }
    return height - 1;
}

int32_t interlaced_stored_index(int32_t row, int32_t height) {
    int32_t before = 0;
    for (const Pass& pass : passes) {
        if (row % pass.step == pass.first_row) return before + (row - pass.first_row) / pass.step;
        before += rows_in(pass, height);
    }
    return height - 1;
}

}  // namespace engine
