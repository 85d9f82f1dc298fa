#pragma once
#include "engine/core/readers.h"

namespace engine {

// The TIFF reader's four operations.
const Reader& tiff_reader();

}  // namespace engine
