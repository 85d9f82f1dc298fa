#pragma once
// The colour match table: for each colour of the engine's standard scheme
// (the 16 standard colours and a 3-3-2 cube) the nearest entry of the palette
// in force, so that colour numbers 256 to 511 mean the same colour whatever
// palette the screen shows.
#include <cstdint>

#include "engine/base/image_header.h"

namespace engine {

// Builds the table for the ScreenHeader's palette and depth; valid until the
// next mode switch or palette load.
void build_colour_match_table(const ScreenHeader& screen);
void invalidate_colour_match_table();
bool colour_match_table_valid();
// Colour number 0 to 511 as a palette index of the screen: below 256 the
// number itself, else table entry number - 256 (the table built first when it
// is not valid). Numbers outside 0 to 511 count as 0.
uint8_t colour_index(int colour_number, const ScreenHeader& screen);

}  // namespace engine
