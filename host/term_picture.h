#pragma once
// A graphics mode's picture as the escape sequences that draw it in a
// terminal, made by chafa: sixel or kitty images, or Unicode block symbols.
#include <string>
#include <string_view>

#include "host/term_graphics.h"
#include "machine/render.h"

namespace host {

enum class TermColours { truecolor, indexed_256, indexed_16, indexed_8 };

// The colours a picture is drawn in. A sixel or kitty image defines its own
// colours, whatever the terminal's text colours are; symbols take the text
// colours: full colour where COLORTERM says so, else as many as the terminal
// description gives (`text_colours`, 0 without colours).
TermColours picture_colours(TermGraphics graphics, std::string_view colour_term, int text_colours);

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

// What takes a picture off the screen where clearing the text does not
// (kitty images stay over the text until deleted).
std::string_view picture_erase(TermGraphics graphics);

}  // namespace host
