#pragma once
// Copies of a screen rectangle, for what lies under the mouse pointer.
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

struct ScreenRectangle {
    int16_t left;
    int16_t right;
    int16_t top;
    int16_t rows;
};

// Bytes the buffer of a rectangle needs in `mode`: 16-colour modes four plane
// runs of ((right - left + 9) / 8) + 1 bytes per row on the screen, the
// packed-pixel modes one buffer row of pixels per rectangle row. 0 for modes
// without rectangle copies (text, CGA, Hercules).
std::size_t rectangle_buffer_size(int16_t mode, const ScreenRectangle& rect);
// Screen to buffer and back; rows outside the screen are skipped. False when
// the mode has no rectangle copies or the buffer is too small.
bool save_rectangle(int16_t mode, const ScreenRectangle& rect, std::span<uint8_t> buffer);
bool restore_rectangle(int16_t mode, const ScreenRectangle& rect, std::span<const uint8_t> buffer);

}  // namespace engine
