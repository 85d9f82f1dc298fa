/*
 * Draws boxes in a fixed order: colour, blanked inside, frame, title, shadow. The title must
 * follow the frame because it overwrites part of the top line.
 */
#include "frontend/message_box.h"

#include <string>

#include "frontend/toolkit/screen.h"

namespace frontend {

namespace tk = toolkit;

namespace {
constexpr char shadow_char = char(176);
}

// The shadow needs a free column to the left and a free row below. Its shade is passed with each
// character, so the current colour is not changed.
void draw_box_shadow(BoxFrame frame) {
    const uint8_t shade = tk::colour_attribute("n+");
    const int column = frame.left - 1;
    for (int row = frame.top + 1; row <= frame.bottom; ++row)
        tk::write_text_in(row, column, std::string(1, shadow_char), shade);
    for (int col = column; col <= frame.right - 1; ++col)
        tk::write_text_in(frame.bottom + 1, col, std::string(1, shadow_char), shade);
}

void draw_shadowed_box(BoxFrame frame, std::string_view colour, TextAt title) {
    tk::set_colour(colour);
    tk::blank_rect(frame.top, frame.left, frame.bottom, frame.right);
    tk::draw_box(frame.top, frame.left, frame.bottom, frame.right, tk::BoxLines::double_line);
    tk::write_text(title.row, title.column, title.text);
    draw_box_shadow(frame);
}

}  // namespace frontend
