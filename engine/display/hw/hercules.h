#pragma once
// The Hercules graphics card's 720 x 348 graphics page.
#include <cstdint>

namespace engine::hw {

constexpr int hercules_width = 720;
constexpr int hercules_height = 348;
constexpr int hercules_bytes_per_row = 90;
constexpr uint16_t hercules_bank_stride = 0x2000;

// Clears the page, fills in the BIOS data area and programs the card for
// graphics.
void hercules_graphics_on();
// Offset in B000h of the first byte of `row` (four interleaved banks).
constexpr uint16_t hercules_row_offset(int row) {
    return static_cast<uint16_t>((row & 3) * hercules_bank_stride + (row >> 2) * hercules_bytes_per_row);
}

}  // namespace engine::hw
