#pragma once
// Drivers 3, 4 and 5: the picture as a PCL colour raster in the simple colour
// modes of the PaintJet (red, green, blue planes), the DeskJet 500C (cyan,
// magenta, yellow) and the DeskJet 550C (black, cyan, magenta, yellow).
#include "engine/print/print_job.h"

namespace engine {

// Header, rows (one colour index 0..7 per dot, 255 white), trailer and page
// end for /OD3 to /OD5; the rows are split by job.driver.
const PrintDriver& pcl_colour_driver();

}  // namespace engine
