#pragma once
#include "engine/base/reader.h"

namespace engine {

// The GIF reader's four operations.
const Reader& gif_reader();

}  // namespace engine
