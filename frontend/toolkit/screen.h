#pragma once
// The 80 x 25 text screen of the machine: writing in the current colour,
// boxes, blanking, saving and restoring, the cursor. Positions are (row,
// column) from (0, 0); text is code page 437 bytes. Whatever falls outside the
// screen is clipped, never written.
#include <array>
#include <cstdint>
#include <string_view>

#include "frontend/toolkit/colour.h"
#include "machine/text_page.h"

namespace frontend::toolkit {

constexpr int screen_rows = machine::TextPage::rows;
constexpr int screen_columns = machine::TextPage::columns;

// The current colour; every write below uses it. "" restores the default.
void set_colour(std::string_view colour);
// A colour taken earlier from current_colour(), made current again.
void set_colour(ColourPair colour);
ColourPair current_colour();

// Blanks the whole screen in the current colour and puts the cursor at (0, 0).
void clear_screen();

// Writes at (row, column); the cursor ends after the last character written.
void write_text(int row, int column, std::string_view text);
void write_char(int row, int column, uint8_t ch);
// The same in an explicit attribute (menus and fields draw their highlight so).
void write_text_in(int row, int column, std::string_view text, uint8_t attribute);

enum class BoxLines { single, double_line };

// A frame from (top, left) to (bottom, right), corners included; the inside is
// left as it is.
void draw_box(int top, int left, int bottom, int right, BoxLines lines);
// Blanks the rectangle, corners included, in the current colour.
void blank_rect(int top, int left, int bottom, int right);

// The whole screen with its cursor, as a value.
struct SavedScreen {
    std::array<machine::Cell, screen_rows * screen_columns> cells{};
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = true;
};
SavedScreen save_screen();
void restore_screen(const SavedScreen& saved);

void show_cursor(bool visible);
void set_cursor(int row, int column);

// The toolkit keeps no status line on row 0; the call is kept for the caller's
// start-up sequence and changes nothing on the screen.
void status_line_off();

}  // namespace frontend::toolkit
