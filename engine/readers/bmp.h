#pragma once
#include "engine/base/reader.h"

namespace engine {

// The BMP reader's operations.
const Reader& bmp_reader();

}  // namespace engine
