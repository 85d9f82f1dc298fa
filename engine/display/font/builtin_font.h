#pragma once
// The built-in 4 x 8 font of the 320 x 200 modes, laid out as a font file:
// header "TR", height 8, width 4, codes 28 to 223, then 255 unused bytes and
// 196 glyphs of 8 rows drawn in the top four bits of each row byte.
#include <cstdint>
#include <span>

namespace engine {

std::span<const uint8_t> builtin_font_image();

}  // namespace engine
