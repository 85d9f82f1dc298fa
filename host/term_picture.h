#pragma once
// A graphics mode's picture as the escape sequences that draw it in a
// terminal, made by chafa: sixel or kitty images, or Unicode block symbols.
#include <string>

#include "host/term_graphics.h"
#include "machine/render.h"

namespace host {

enum class TermColours { truecolor, indexed_256, indexed_16, indexed_8 };

// The cells the picture may take, from the top-left corner, and the size of
// a cell in pixels (0 when the terminal does not say).
struct TermSpace {
    int columns = 80;
    int rows = 24;
    int cell_width = 0;
    int cell_height = 0;
};

// The bytes that draw `picture` from the top-left cell, as large as `space`
// allows with its aspect kept, each row of symbols placed by a cursor move so
// that no line feed scrolls the screen. Empty for an empty picture or space.
std::string term_picture(const machine::RgbImage& picture, TermGraphics graphics, TermColours colours,
                         const TermSpace& space);

}  // namespace host
