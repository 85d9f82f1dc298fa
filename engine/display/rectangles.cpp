/*
 * Copies a screen rectangle into a caller's buffer and back, for the planar and packed-pixel
 * modes. Saving and restoring run the same checks and both walk the rows through
 * for_each_screen_row, which gives each row the same buffer offset either way. A buffer therefore
 * has to be restored with the mode and rectangle it was saved with, and sized by
 * rectangle_buffer_size beforehand.
 */
#include "engine/display/rectangles.h"

#include "engine/display/banks.h"
#include "engine/display/mode_table.h"
#include "engine/display/row_writers.h"
#include "engine/display/screen_layout.h"

namespace engine {
namespace {

constexpr int planes = 4;

bool has_rectangle_copies(int16_t mode) {
    return is_planar_mode(mode) || is_256_colour_mode(mode) || is_15_bit_mode(mode) || is_24_bit_mode(mode);
}

bool valid(const ScreenRectangle& rect) { return rect.left >= 0 && rect.right >= rect.left && rect.rows >= 0; }

// Depends on the width alone, not on where `left` falls in its byte, so it is an upper bound.
// Columns 7 to 8 touch two bytes and get 2; columns 0 to 7 touch one byte and get 3.
std::size_t plane_run(const ScreenRectangle& rect) { return static_cast<std::size_t>((rect.right - rect.left + 9) / 8 + 1); }

std::size_t packed_row_bytes(int16_t mode, const ScreenRectangle& rect) {
    return static_cast<std::size_t>(rect.right - rect.left + 1) * static_cast<std::size_t>(packed_pixel_bytes(mode));
}

// Calls `copy(screen_row, buffer_offset)` for each rectangle row on the screen.
template <class Copy>
void for_each_screen_row(int16_t mode, const ScreenRectangle& rect, Copy copy) {
    const ScreenSize screen = mode_screen(0, mode);
    const std::size_t stride =
        is_planar_mode(mode) ? planes * plane_run(rect) : packed_row_bytes(mode, rect);
    std::size_t offset = 0;
    for (int i = 0; i < rect.rows; ++i) {
        const int row = rect.top + i;
        const bool on_screen = row >= 0 && row < screen.height;
        // The screen width goes along because the address functions need it as their pitch.
        if (on_screen) copy(row, screen.width, offset);
        // The planar buffer holds only the rows on the screen.
        if (on_screen || !is_planar_mode(mode)) offset += stride;
    }
}

}  // namespace

std::size_t rectangle_buffer_size(int16_t mode, const ScreenRectangle& rect) {
    if (!has_rectangle_copies(mode) || !valid(rect)) return 0;
    std::size_t size = 0;
    if (is_planar_mode(mode)) {
        // Each visited row overwrites the size with its own end, so the last one leaves the total.
        // With no row on the screen it stays 0.
        for_each_screen_row(mode, rect, [&](int, int, std::size_t offset) { size = offset + planes * plane_run(rect); });
        return size;
    }
    // Rows off the screen are counted too, since their offsets still advance in these modes.
    return packed_row_bytes(mode, rect) * static_cast<std::size_t>(rect.rows);
}

bool save_rectangle(int16_t mode, const ScreenRectangle& rect, std::span<uint8_t> buffer) {
    if (!has_rectangle_copies(mode) || !valid(rect) || buffer.size() < rectangle_buffer_size(mode, rect)) return false;
    const std::size_t run = plane_run(rect);
    for_each_screen_row(mode, rect, [&](int row, int width, std::size_t offset) {
        if (is_planar_mode(mode)) {
            const uint16_t address = planar_address(mode, row, rect.left, width);
            for (int k = 0; k < planes; ++k) read_plane(address, k, buffer.data() + offset + k * run, run);
        } else {
            read_video(packed_pixel_address(mode, row, rect.left, width), buffer.data() + offset,
                       packed_row_bytes(mode, rect));
        }
    });
    return true;
}

bool restore_rectangle(int16_t mode, const ScreenRectangle& rect, std::span<const uint8_t> buffer) {
    if (!has_rectangle_copies(mode) || !valid(rect) || buffer.size() < rectangle_buffer_size(mode, rect)) return false;
    const std::size_t run = plane_run(rect);
    for_each_screen_row(mode, rect, [&](int row, int width, std::size_t offset) {
        if (is_planar_mode(mode)) {
            const RowRun row_run{static_cast<int16_t>(row), rect.left, rect.right};
            // Saving took whole bytes, but this writes only the pixels from `left` to `right`;
            // neighbours in the edge bytes keep what the screen shows now.
            write_row_planar(mode, row_run, buffer.subspan(offset), static_cast<int>(run), width);
        } else {
            write_video(packed_pixel_address(mode, row, rect.left, width), buffer.data() + offset,
                        packed_row_bytes(mode, rect));
        }
    });
    return true;
}

}  // namespace engine
