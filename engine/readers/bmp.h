#pragma once
#include "engine/core/readers.h"

namespace engine {

// The BMP reader's four operations.
const Reader& bmp_reader();

}  // namespace engine
