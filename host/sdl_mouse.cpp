/*
 * Maps window points back through the letterbox to picture pixels, and SDL buttons to driver bits.
 * A point goes from window points to output pixels, then relative to the picture's place, then
 * down to picture size.
 */
#include "host/sdl_mouse.h"

#include <algorithm>

#include "host/letterbox.h"

namespace host {

PicturePoint window_to_picture(int x, int y, const WindowGeometry& window, int picture_width, int picture_height) {
    if (window.window_width <= 0 || window.window_height <= 0 || picture_width <= 0 || picture_height <= 0)
        return {};
    const long output_x = static_cast<long>(x) * window.output_width / window.window_width;
    const long output_y = static_cast<long>(y) * window.output_height / window.window_height;
    const Rect place = letterbox(picture_width, picture_height, window.output_width, window.output_height);
    // The divisions below need a place that is not empty.
    if (place.width <= 0 || place.height <= 0) return {};
    const long px = (output_x - place.x) * picture_width / place.width;
    const long py = (output_y - place.y) * picture_height / place.height;
    // A point well left of the place gives a negative px, clamped to 0.
    return PicturePoint{static_cast<int>(std::clamp<long>(px, 0, picture_width - 1)),
                        static_cast<int>(std::clamp<long>(py, 0, picture_height - 1))};
}

uint8_t driver_button_bit(int sdl_button) {
    switch (sdl_button) {
        case 1: return 0x01;
        case 3: return 0x02;
        case 2: return 0x04;
        default: return 0;
    }
}

}  // namespace host
