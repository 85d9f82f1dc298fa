#pragma once
// The panning page: a logical screen larger than the visible one, and the
// start of the visible part within it.
#include <cstdint>

namespace engine {

// The two pages a panning view draws on: the vertical page (PV) and the
// horizontal one (PH), in pixels.
struct PanPage {
    int16_t width;
    int16_t height;
};
constexpr PanPage vertical_pan_page{640, 800};
constexpr PanPage horizontal_pan_page{800, 600};

// How far the keys move the view: an arrow by a step, Home and End by a
// page step of rows.
constexpr int16_t pan_step = 20;
constexpr int16_t pan_page_step = 400;

// Makes the logical page `width` x `height` pixels (BIOS data area and the
// CRTC offset register).
void set_logical_page(int16_t width, int16_t height);
// Shows the page from column `x` (in whole bytes) and row `y`, `bytes_per_row`
// bytes per page row, changing the start address during vertical retrace.
void set_display_start(int16_t x, int16_t y, int16_t bytes_per_row);

}  // namespace engine
