#pragma once
// The one way every box of the front end is drawn: inside blanked, a double
// frame, the title over the top line, and a shadow of character 176 in "n+"
// down the column left of the frame and along the row below it.
#include <string_view>

namespace frontend {

struct BoxFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

struct TextAt {
    int row = 0;
    int column = 0;
    std::string_view text;
};

// Draws the box in `colour` and leaves that colour current for the box's lines.
void draw_shadowed_box(BoxFrame frame, std::string_view colour, TextAt title);

// The shadow alone, for boxes drawn in steps.
void draw_box_shadow(BoxFrame frame);

// The text cut to `width` characters (none for a width below 1), so that a
// line stays inside its frame.
inline std::string_view fit_width(std::string_view text, int width) {
    return text.substr(0, width > 0 ? std::size_t(width) : 0);
}

// The line every waiting box shows on its bottom frame line.
inline constexpr std::string_view press_any_key = " PRESS ANY KEY TO CONTINUE.";

}  // namespace frontend
