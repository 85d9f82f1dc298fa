#pragma once
#include "engine/base/reader.h"

namespace engine {

// The PNG reader's operations (every colour type and depth, through libpng).
const Reader& png_reader();

}  // namespace engine
