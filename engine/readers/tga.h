#pragma once
#include "engine/base/reader.h"

namespace engine {

// The TGA reader's operations.
const Reader& tga_reader();

}  // namespace engine
