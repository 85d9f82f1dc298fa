#pragma once
// A rectangle of pixels (a screen window, a picture's crop) or of printer dots
// (a placement on paper), bounds inclusive.
#include <cstdint>

namespace engine {

struct PixelRect {
    int16_t top = 0;
    int16_t bottom = 0;
    int16_t left = 0;
    int16_t right = 0;
    int16_t rows = 0;  // bottom - top + 1
    int16_t cols = 0;  // right - left + 1

    void compute_size() {
        rows = static_cast<int16_t>(int32_t{bottom} - top + 1);
        cols = static_cast<int16_t>(int32_t{right} - left + 1);
    }
};

}  // namespace engine
