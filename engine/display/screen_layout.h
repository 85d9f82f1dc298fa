#pragma once
// Where a pixel lives in video memory, mode by mode.
#include <cstddef>
#include <cstdint>

namespace engine {

// Byte address of pixel (row, column) in the packed-pixel modes, `pitch`
// pixels per row; 24-bit rows are as long as the VESA BIOS reports.
uint32_t address_256(int row, int column, int pitch);
uint32_t address_15(int row, int column, int pitch);
uint32_t address_24(int row, int column, int pitch);
// The same by mode (256-colour, 15-bit or 24-bit).
uint32_t packed_pixel_address(int16_t mode, int row, int column, int pitch);
// Bytes of one pixel in the packed-pixel modes.
int packed_pixel_bytes(int16_t mode);

// Selects the bank of a planar row (rows 512 and up are in bank 1 in mode
// 31) and returns the window offset of the byte holding (row, column).
uint16_t planar_address(int16_t mode, int row, int column, int pitch);
// `count` bytes of plane `plane` from the window (graphics read map select).
void read_plane(uint16_t offset, int plane, uint8_t* out, std::size_t count);

}  // namespace engine
