#pragma once
// The window's pointer as the machine's mouse: window points to the pixels of
// the picture shown (scaled by whole numbers, centred), SDL buttons to the
// driver's button bits.
#include <cstdint>

namespace host {

struct PicturePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

struct WindowGeometry {
    int window_width = 0;   // in window points
    int window_height = 0;
    int output_width = 0;   // in output pixels (larger on high-density screens)
    int output_height = 0;
};

// The picture pixel under a window point; points beside the picture give the
// nearest pixel on its edge. (0, 0) when a size is not positive.
PicturePoint window_to_picture(int x, int y, const WindowGeometry& window, int picture_width, int picture_height);

// SDL's button numbers (1 left, 2 middle, 3 right) as driver bits (bit 0
// left, bit 1 right, bit 2 middle); 0 for other buttons.
uint8_t driver_button_bit(int sdl_button);

}  // namespace host
