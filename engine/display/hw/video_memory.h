#pragma once
// The video memory windows of the real-mode address space: A000h (graphics,
// banked), B000h (Hercules and monochrome text), B800h (colour text).
#include <cstddef>
#include <cstdint>

namespace engine::hw {

constexpr uint16_t graphics_segment = 0xA000;
constexpr uint16_t mono_segment = 0xB000;
constexpr uint16_t colour_text_segment = 0xB800;
constexpr uint32_t window_size = 0x10000;

// Block moves at segment:offset; an offset that runs past FFFFh wraps to 0 of
// the same segment, as a 16-bit address does.
void write_window(uint16_t segment, uint16_t offset, const uint8_t* data, std::size_t count);
void read_window(uint16_t segment, uint16_t offset, uint8_t* out, std::size_t count);
void fill_window(uint16_t segment, uint16_t offset, uint8_t value, std::size_t count);
uint8_t read_window_byte(uint16_t segment, uint16_t offset);
void write_window_byte(uint16_t segment, uint16_t offset, uint8_t value);

}  // namespace engine::hw
