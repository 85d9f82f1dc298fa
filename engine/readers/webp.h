#pragma once
#include "engine/base/reader.h"

namespace engine {

// The WebP reader's operations (lossy, lossless, with alpha, the first frame
// of an animation; through libwebp).
const Reader& webp_reader();

}  // namespace engine
