#pragma once
// The I/O ports of the display adapters, named as the hardware names them.
// An index/data pair takes the register number at its index port and the
// value at the next one.
#include <cstdint>

namespace machine::video::port {

// Monochrome (MDA, Hercules).
constexpr uint16_t mono_crtc_index = 0x3B4;
constexpr uint16_t mono_crtc_data = 0x3B5;
constexpr uint16_t mono_mode_control = 0x3B8;
constexpr uint16_t mono_input_status = 0x3BA;
constexpr uint16_t hercules_configuration = 0x3BF;

// EGA / VGA.
constexpr uint16_t attribute_index = 0x3C0;  // index and data, by the flip-flop
constexpr uint16_t attribute_data_read = 0x3C1;
constexpr uint16_t misc_output_write = 0x3C2;  // read: input status 0
constexpr uint16_t video_subsystem_enable = 0x3C3;
constexpr uint16_t sequencer_index = 0x3C4;
constexpr uint16_t sequencer_data = 0x3C5;
constexpr uint16_t dac_pixel_mask = 0x3C6;
constexpr uint16_t dac_read_index = 0x3C7;  // read: DAC state
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;
constexpr uint16_t feature_control_read = 0x3CA;
constexpr uint16_t misc_output_read = 0x3CC;
constexpr uint16_t graphics_index = 0x3CE;
constexpr uint16_t graphics_data = 0x3CF;

// Colour (CGA, and the EGA/VGA CRTC at its colour address).
constexpr uint16_t colour_crtc_index = 0x3D4;
constexpr uint16_t colour_crtc_data = 0x3D5;
constexpr uint16_t cga_mode_control = 0x3D8;
constexpr uint16_t cga_colour_select = 0x3D9;
constexpr uint16_t colour_input_status = 0x3DA;  // input status 1; resets the attribute flip-flop

}  // namespace machine::video::port

// The registers behind the index ports, by number.
namespace machine::video::reg {

// Sequencer, at sequencer_index.
constexpr uint8_t seq_reset = 0x00;
constexpr uint8_t seq_clocking_mode = 0x01;
constexpr uint8_t seq_map_mask = 0x02;
constexpr uint8_t seq_character_map_select = 0x03;
constexpr uint8_t seq_memory_mode = 0x04;

// Graphics controller, at graphics_index.
constexpr uint8_t gfx_set_reset = 0x00;
constexpr uint8_t gfx_read_map_select = 0x04;
constexpr uint8_t gfx_mode = 0x05;
constexpr uint8_t gfx_miscellaneous = 0x06;
constexpr uint8_t gfx_colour_dont_care = 0x07;
constexpr uint8_t gfx_bit_mask = 0x08;

// CRT controller, at colour_crtc_index or mono_crtc_index.
constexpr uint8_t crtc_preset_row_scan = 0x08;
constexpr uint8_t crtc_cursor_start = 0x0A;
constexpr uint8_t crtc_cursor_end = 0x0B;
constexpr uint8_t crtc_start_address_high = 0x0C;
constexpr uint8_t crtc_cursor_location_low = 0x0F;
constexpr uint8_t crtc_offset = 0x13;

// Attribute controller, at attribute_index: the 16 palette registers from 00h,
// then mode control, overscan, colour plane enable, horizontal pixel panning
// and colour select; an index with bit 5 set hands the palette to the display.
constexpr uint8_t attr_palette = 0x00;
constexpr uint8_t attr_mode_control = 0x10;
constexpr uint8_t attr_palette_to_display = 0x20;

}  // namespace machine::video::reg
