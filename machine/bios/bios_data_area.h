#pragma once
// The video fields of the BIOS data area at 0040:0000 (linear addresses).
#include <cstdint>

namespace machine::bios::bda {

constexpr uint32_t video_mode = 0x449;        // byte: current mode
constexpr uint32_t columns = 0x44A;           // word: character columns
constexpr uint32_t page_size = 0x44C;         // word: bytes of a display page
constexpr uint32_t page_start = 0x44E;        // word: offset of the active page
constexpr uint32_t cursor_positions = 0x450;  // 8 words: column, row per page
constexpr uint32_t cursor_type = 0x460;       // word: end line, start line
constexpr uint32_t active_page = 0x462;       // byte
constexpr uint32_t crtc_port = 0x463;         // word: 3D4h or 3B4h
constexpr uint32_t mode_control = 0x465;      // byte: CGA/MDA mode control value
constexpr uint32_t cga_palette = 0x466;       // byte: CGA colour select value
constexpr uint32_t rows = 0x484;              // byte: character rows - 1
constexpr uint32_t char_height = 0x485;       // word: scan lines a character
constexpr uint32_t ega_info = 0x487;          // byte: bit 7 memory kept by the last mode set, bits 5-6 memory
constexpr uint32_t ega_switches = 0x488;      // byte: the EGA's switch settings
constexpr uint32_t vga_flags = 0x489;         // byte: VGA mode-set options

// Interrupt vectors the video BIOS points at its fonts.
constexpr uint32_t vector_1f = 0x1F * 4;  // upper half of the 8 x 8 font
constexpr uint32_t vector_43 = 0x43 * 4;  // the graphics modes' character font

}  // namespace machine::bios::bda
