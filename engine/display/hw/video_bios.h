#pragma once
// The video BIOS services (interrupt 10h) the display side calls.
#include <array>
#include <cstdint>

namespace engine::hw {

// The VESA BIOS extension's function (AH) and the AX of every call it carried out.
constexpr uint8_t vesa_function = 0x4F;
constexpr uint16_t vesa_success = 0x004F;

// Mode set with the table's AH, AL and BX; returns AX as the BIOS left it.
uint16_t bios_set_mode(uint8_t function, uint8_t mode, uint16_t bx);
// Write and read one pixel (AH = 0Ch, 0Dh) on page 0.
void bios_write_pixel(uint16_t column, uint16_t row, uint8_t colour);
uint8_t bios_read_pixel(uint16_t column, uint16_t row);

// The 16 palette registers and the overscan register (AX = 1002h).
using PaletteRegisters = std::array<uint8_t, 17>;
bool bios_set_palette_registers(const PaletteRegisters& registers);
// The 16 palette registers without the overscan register (AX = 1009h); false
// when no buffer for the call could be had.
bool bios_read_palette_registers(std::array<uint8_t, 16>& registers);
// A block of DAC entries, three 6-bit bytes each (AX = 1012h, 1017h).
bool bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb6);
bool bios_read_dac_block(uint16_t first, uint16_t count, uint8_t* rgb6);

// What the VESA mode information call (AX = 4F01h) tells the engine.
struct VesaModeInfo {
    uint16_t granularity_kb;
    uint16_t bytes_per_line;
    uint8_t red_position;
    uint8_t green_position;
    uint8_t blue_position;
};
// Where the BIOS keeps one of its fonts (AX = 1130h, BH = `bios_font`):
// ES:BP, segment 0 when the BIOS did not answer.
struct BiosFontAddress {
    uint16_t segment;
    uint16_t offset;
};
BiosFontAddress bios_font_address(uint8_t bios_font);

bool bios_vesa_mode_info(uint16_t vesa_mode, VesaModeInfo* info);
// Moves VESA window 0 (A) or 1 (B) to `position` granularity units (AX = 4F05h).
void bios_vesa_set_window(uint8_t window, uint16_t position);

}  // namespace engine::hw
