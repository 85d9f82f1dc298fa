#pragma once
#include "engine/base/reader.h"

namespace engine {

// The PCX reader's operations. Rows come a byte a pixel for 1, 2 and 8
// bits, and for 4 bits as four planes of `bytes_per_line` + 1 bytes each.
const Reader& pcx_reader();

}  // namespace engine
