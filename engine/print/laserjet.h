#pragma once
// Driver 0: the picture as an HP LaserJet PCL raster graphic, black and white.
#include <cstdint>

#include "engine/print/print_job.h"

namespace engine {

// Header, rows, page end and closing sequence for /OD0. The page end is
// laserjet_page_end; the closing sequence closes the output.
const PrintDriver& laserjet_driver();

// LaserJet page end: a form feed, then "ESC&l1X" when the copy count last
// sent is not 1 (which it then becomes), and "ESC&l0O" after a landscape page.
void laserjet_page_end();

// What a page's start last told the printer, so that a job sends only
// changes; lives as long as the program. The copy count:
int16_t& laserjet_copies_sent();
// and whether the page orientation is landscape.
bool& laserjet_landscape_sent();

}  // namespace engine
