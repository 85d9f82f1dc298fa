// The printer driver of each /OD number.
#include "engine/print/laserjet.h"
#include "engine/print/pcl_colour.h"
#include "engine/print/postscript.h"

namespace engine {

bool is_postscript(int16_t driver) { return driver == driver_postscript_colour || driver == driver_postscript_grey; }

bool is_colour_ink_jet(int16_t driver) { return driver >= driver_paintjet && driver <= driver_deskjet_550c; }

const PrintDriver& driver_for(int16_t driver) {
    if (is_postscript(driver)) return postscript_driver();
    if (is_colour_ink_jet(driver)) return pcl_colour_driver();
    // Any number outside the two PostScript values and the inclusive ink-jet range ends here, so
    // an unknown driver number is treated as a LaserJet rather than refused.
    return laserjet_driver();
}

}  // namespace engine
