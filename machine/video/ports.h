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
