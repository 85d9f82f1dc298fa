#pragma once
#include "engine/core/readers.h"

namespace engine {

// The GIF reader's four operations.
const Reader& gif_reader();

}  // namespace engine
