#pragma once
// The row order of an interlaced GIF image: four passes, rows 0, 8, 16...,
// then 4, 12, 20..., then 2, 6, 10..., then 1, 3, 5...
#include <cstdint>

namespace engine {

// The picture row that the `stored`-th row of the data fills (0 <= stored < height).
int32_t interlaced_picture_row(int32_t stored, int32_t height);
// Where picture row `row` comes in the data (0 <= row < height).
int32_t interlaced_stored_index(int32_t row, int32_t height);

}  // namespace engine
