#pragma once
// Driver 0: the picture as an HP LaserJet PCL raster graphic, black and white.
#include "engine/print/print_job.h"

namespace engine {

// Header, rows, page end and closing sequence for /OD0. The page end is
// laserjet_page_end (page_end.h); the closing sequence closes the output.
const PrintDriver& laserjet_driver();

}  // namespace engine
