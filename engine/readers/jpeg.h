#pragma once
#include "engine/core/readers.h"

namespace engine {

// The JPEG reader's operations (baseline and progressive, through libjpeg).
const Reader& jpeg_reader();

}  // namespace engine
