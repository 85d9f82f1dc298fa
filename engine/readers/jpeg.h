#pragma once
#include "engine/base/reader.h"

namespace engine {

// The JPEG reader's operations (baseline and progressive, through libjpeg).
const Reader& jpeg_reader();

}  // namespace engine
