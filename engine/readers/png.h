#pragma once
#include "engine/base/reader.h"

namespace engine {

// The PNG reader's operations (every colour type and depth; plain pictures
// decoded by the engine, interlaced ones and those with a transparent colour
// by libpng).
const Reader& png_reader();

}  // namespace engine
