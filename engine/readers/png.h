#pragma once
#include "engine/core/readers.h"

namespace engine {

// The PNG reader's operations (every colour type and depth, through libpng).
const Reader& png_reader();

}  // namespace engine
