#pragma once
#include "engine/base/reader.h"

namespace engine {

// The TIFF reader's operations.
const Reader& tiff_reader();

}  // namespace engine
