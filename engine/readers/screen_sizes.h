#pragma once
// The screen sizes of the day: a TGA picture of one of these sizes, or a TIFF
// whose resolutions name one, keeps its own size as its source size.
#include <cstdint>

namespace engine {

bool is_screen_size(uint32_t width, uint32_t height);

}  // namespace engine
