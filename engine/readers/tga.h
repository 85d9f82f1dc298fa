#pragma once
#include "engine/core/readers.h"

namespace engine {

// The TGA reader's four operations.
const Reader& tga_reader();

}  // namespace engine
