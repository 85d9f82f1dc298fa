#pragma once
#include "engine/base/reader.h"

namespace engine {

// The TIFF reader's operations.
const Reader& tiff_reader();

// The job's /FIX switch, set before `start`: files without a fill-order tag
// are read with the other bit order (stored order for T.6, reversed for the
// others).
void tiff_set_alternative_bit_order(bool on);

}  // namespace engine
