#pragma once
// CRT controller and attribute controller accesses of the panning view.
#include <cstdint>

namespace engine::hw {

// The CRTC index port the BIOS recorded (0040:0063).
uint16_t crtc_port();
// Polls the input status register (CRTC port + 6) until vertical retrace
// begins, or until it has ended. A card whose retrace bit never moves ends
// the wait after a bounded number of reads.
void wait_retrace_start(uint16_t crtc);
void wait_retrace_end(uint16_t crtc);
void set_start_address(uint16_t crtc, uint16_t address);
void set_row_offset(uint16_t crtc, uint8_t words_per_row);
// Preset row scan 0 and horizontal pixel panning 8.
void reset_fine_scroll(uint16_t crtc);

}  // namespace engine::hw
