#pragma once
// Drivers 1 and 2: the picture as a PostScript image, colour or grey, its
// samples written as hexadecimal text.
#include <cstdint>

#include "engine/print/print_job.h"

namespace engine {

// Header, hex rows, trailer and page end for /OD1 and /OD2.
const PrintDriver& postscript_driver();

// PostScript points (72 per inch), computed in 32 bits and truncated.
int32_t points_from_dots(int32_t dots, int16_t dpi);
int32_t points_from_tenths(int32_t tenths);
int32_t points_from_hundredths(int32_t hundredths);

// "tx ty translate".
void write_translate(int32_t x, int32_t y);
// Lays a landscape page (its height the sheet's width) across the portrait
// sheet, the page's top along the sheet's left edge; for jobs where
// landscape_across_sheet() holds.
void write_landscape_turn(int32_t page_height);

}  // namespace engine
