#pragma once
// The BIOS data area at segment 0040h: the video fields the engine reads and
// writes.
#include <cstdint>

namespace engine::hw {

constexpr uint16_t bda_video_mode = 0x49;         // byte: BIOS video mode
constexpr uint16_t bda_columns = 0x4A;            // word: text columns
constexpr uint16_t bda_page_size = 0x4C;          // word: bytes per page
constexpr uint16_t bda_crtc_port = 0x63;          // word: 3B4h or 3D4h
constexpr uint16_t bda_rows_minus_one = 0x84;     // byte: text rows - 1
constexpr uint16_t bda_character_height = 0x85;   // word: scan lines per character
constexpr uint16_t bda_video_control = 0x89;      // byte: VGA video display data

uint8_t bda_byte(uint16_t offset);
uint16_t bda_word(uint16_t offset);
void set_bda_byte(uint16_t offset, uint8_t value);
void set_bda_word(uint16_t offset, uint16_t value);

}  // namespace engine::hw
