#pragma once
// The panning page: a logical screen larger than the visible one, and the
// start of the visible part within it.
#include <cstdint>

namespace engine {

// Makes the logical page `width` x `height` pixels (BIOS data area and the
// CRTC offset register).
void set_logical_page(int16_t width, int16_t height);
// Shows the page from column `x` (in whole bytes) and row `y`, `bytes_per_row`
// bytes per page row, changing the start address during vertical retrace.
void set_display_start(int16_t x, int16_t y, int16_t bytes_per_row);

}  // namespace engine
