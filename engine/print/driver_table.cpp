// The printer driver of each /OD number.
#include "engine/print/laserjet.h"
#include "engine/print/pcl_colour.h"
#include "engine/print/postscript.h"

namespace engine {

const PrintDriver& driver_for(int16_t driver) {
    switch (driver) {
        case 1:
        case 2: return postscript_driver();
        case 3:
        case 4:
        case 5: return pcl_colour_driver();
        default: return laserjet_driver();
    }
}

}  // namespace engine
