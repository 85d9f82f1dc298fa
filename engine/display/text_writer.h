#pragma once
// The text writer: a run of characters drawn with the loaded bitmap font
// through the line writer of the mode, one scanline of the whole run at a time.
#include <array>
#include <cstdint>

namespace engine {

// Draws `count` characters at text column `col` and row `row` of the mode's
// cell (of the font's own size when it is used at native size), glyph pixels
// in colour `fg`, the rest in `bg`. Colour numbers are palette indices in the
// modes up to 43 and in mode 99, indices of the 15-bit table in modes 51 to
// 53 and of the text palette in modes 71 to 73. Only whole characters that
// fit the screen's width are drawn, and no row below the screen. Returns 1;
// without a loaded font nothing is drawn.
int draw_text(const uint8_t* chars, int fg, int bg, int col, int row, int16_t mode, int count);

// The 256 colours of the 15-bit modes, 0rrrrrgggggbbbbb: the 16 standard
// colours, then a 3-3-2 cube whose index bits are repeated to five bits.
std::array<uint16_t, 256> text_colours_15();
// The 256 colours of the true-colour modes as red, green, blue: the 16
// standard colours, then a 3-3-2 cube, entry 32 black.
void build_text_palette(uint8_t* palette);

}  // namespace engine
