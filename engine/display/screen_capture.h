#pragma once
// The screen read back as a picture, for printing what the screen shows.
#include <cstdint>
#include <span>

#include "engine/base/image_header.h"

namespace engine {

// Fills `header` with the size, depth and palette of the screen in engine
// mode `mode` on adapter `adapter` (-1: detected, and written back; codes
// above 127 count as 0) and puts that adapter's bank routine in force.
// False when the mode has no screen to read.
bool describe_current_screen(int16_t mode, int16_t& adapter, ImageHeader& header);
// Row `row` of the described screen: `width` bytes of palette indices, or
// `width` red, green, blue triples on 15- and 24-bit screens. False for a row
// outside the screen or a buffer too small.
bool read_screen_row(int16_t row, std::span<uint8_t> pixels);
// Bytes of a row read_screen_row delivers for the screen `header` describes.
uint32_t screen_row_size(const ImageHeader& header);

}  // namespace engine
