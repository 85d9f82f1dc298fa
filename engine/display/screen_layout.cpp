/*
 * Turns pixel coordinates into video memory addresses, linear ones for packed pixels and 16-bit
 * window offsets for planar modes. Two functions do more than arithmetic: address_24 takes the
 * line length from the shared display state, and planar_address may switch the bank, so its offset
 * is valid only while that bank stays selected.
 */
#include "engine/display/screen_layout.h"

#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "engine/display/hw/ports.h"
#include "engine/display/hw/video_memory.h"
#include "engine/display/mode_table.h"

namespace engine {
namespace {

constexpr int second_bank_row = 512;

}  // namespace

int packed_pixel_bytes(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    // An unknown mode counts as one byte per pixel.
    return descriptor ? descriptor->pixel_bytes() : 1;
}

uint32_t address_256(int row, int column, int pitch) { return static_cast<uint32_t>(row * pitch + column); }

uint32_t address_15(int row, int column, int pitch) { return static_cast<uint32_t>(2 * (row * pitch + column)); }

uint32_t address_24(int row, int column, int pitch) {
    const int16_t vesa_line = display_state().banks.vesa_bytes_per_line;
    // Without a VESA scan line length the row is as long as its pixels.
    const int bytes_per_line = vesa_line >= 0 ? vesa_line : 3 * pitch;
    return static_cast<uint32_t>(row * bytes_per_line + 3 * column);
}

uint32_t packed_pixel_address(int16_t mode, int row, int column, int pitch) {
    if (is_15_bit_mode(mode)) return address_15(row, column, pitch);
    if (is_24_bit_mode(mode)) return address_24(row, column, pitch);
    return address_256(row, column, pitch);
}

uint16_t planar_address(int16_t mode, int row, int column, int pitch) {
    // The one banked planar mode: its rows below the first 64 KiB are in bank 1.
    if (is_planar_mode(mode) && is_banked_mode(mode)) set_bank(row >= second_bank_row ? 1 : 0);
    // The cast drops what the bank covers: with 1024 pixels per row, row 512 starts at 512 * 128 =
    // 65536, which becomes offset 0 in bank 1.
    return static_cast<uint16_t>(row * (pitch / 8) + column / 8);
}

void read_plane(uint16_t offset, int plane, uint8_t* out, std::size_t count) {
    hw::write_indexed(hw::graphics_index, hw::gfx_read_map_select, static_cast<uint8_t>(plane));
    hw::read_window(hw::graphics_segment, offset, out, count);
}

}  // namespace engine
