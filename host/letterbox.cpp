/*
 * Works out picture scales and positions in integer arithmetic. One function gives only a whole
 * scale of at least 1, the other a centred rectangle that may be shrunk to fit.
 */
#include "host/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace host {

int whole_scale(int picture_width, int picture_height, int space_width, int space_height) {
    if (picture_width <= 0 || picture_height <= 0) return 1;
    return std::max(1, std::min(space_width / picture_width, space_height / picture_height));
}

Rect letterbox(int picture_width, int picture_height, int output_width, int output_height) {
    if (picture_width <= 0 || picture_height <= 0 || output_width <= 0 || output_height <= 0) return {};
    int scale = std::min(output_width / picture_width, output_height / picture_height);
    int64_t width = int64_t(picture_width) * scale;
    int64_t height = int64_t(picture_height) * scale;
    if (scale == 0) {
        // Too small for the picture: the side that runs out first sets the size.
        if (int64_t(output_width) * picture_height <= int64_t(output_height) * picture_width) {
            width = output_width;
            // A very flat picture keeps one pixel where the division would give 0.
            height = std::max<int64_t>(1, int64_t(picture_height) * output_width / picture_width);
        } else {
            height = output_height;
            width = std::max<int64_t>(1, int64_t(picture_width) * output_height / picture_height);
        }
    }
    return Rect{static_cast<int>((output_width - width) / 2), static_cast<int>((output_height - height) / 2),
                static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace host
