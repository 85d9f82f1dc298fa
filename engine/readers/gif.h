#pragma once
#include "engine/base/reader.h"

namespace engine {

// The GIF reader's operations.
const Reader& gif_reader();

}  // namespace engine
