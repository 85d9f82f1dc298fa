#pragma once
#include "engine/base/reader.h"

namespace engine {

// The TGA reader's four operations.
const Reader& tga_reader();

}  // namespace engine
