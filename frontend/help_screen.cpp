/*
 * Draws the two key lists, one for the browser and one for a waiting picture, through a single
 * routine that works out the box from the lines it is given. Adding or rewording a line in a table
 * therefore moves the frame, the columns and the centring by itself. The box lies over the current
 * screen, which comes back with its colour once a key is pressed.
 */
#include "frontend/help_screen.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "frontend/message_box.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// One line of a help box. Empty `keys` continue the text of the line above; such a line still
// takes a row of its own.
struct KeyHelp {
    std::string_view keys;
    std::string_view does;
};

constexpr KeyHelp browser_keys[] = {
    {"UP DOWN PGUP PGDN", "MOVE THROUGH THE FILES"},
    {"ENTER", "MARK OR UNMARK THE FILE"},
    {"F1", "THIS HELP"},
    {"F2", "PREFERENCES"},
    {"F3 / F4", "MARK ALL / UNMARK ALL"},
    {"F8", "PRINT THE MARKED FILES"},
    {"F10", "VIEW THE MARKED FILES"},
    {"CTRL+F5", "DELETE THE FILE"},
    {"CTRL+F6", "CHANGE DRIVE\\DIRECTORY"},
    {"CTRL+F8", "VIEW & PRINT THE SCREEN"},
    {"ESC", "LEAVE PIX-MATE"},
};

constexpr KeyHelp picture_keys[] = {
    {"SPACE ENTER RIGHT PGDN", "NEXT PICTURE"},
    {"LEFT PGUP BACKSPACE", "PREVIOUS PICTURE"},
    {"ESC", "NEXT PICTURE (ENDS A SLIDE SHOW)"},
    {"ALT+O", "SHOW THE PICTURE AGAIN"},
    {"ALT+F", "FIT IT TO THE FULL SCREEN"},
    {"ALT+X", "SHOW IT SIZE TO SIZE"},
    {"ARROWS HOME END", "PAN A PICTURE SHOWN SIZE TO SIZE THAT IS"},
    {"", "LARGER THAN THE SCREEN (HOME: TOP LEFT,"},
    {"", "END: BOTTOM RIGHT); LEFT AND RIGHT THEN"},
    {"", "PAN, PGUP BACKSPACE GO BACK, SPACE ENTER"},
    {"", "PGDN GO ON"},
};

constexpr int first_line_row = 5;
// Blanks between the frame and the text, and between the two columns.
constexpr int margin = 2;
constexpr int gap = 2;

// The member pointer selects which column is measured, so one loop serves both; no lines give 0.
int widest(std::span<const KeyHelp> lines, std::string_view KeyHelp::*part) {
    int width = 0;
    for (const KeyHelp& line : lines) width = std::max(width, int((line.*part).size()));
    return width;
}

// The box around the lines, as wide as its widest line needs and centred,
// a blank row above and below them, and the closing line on its bottom
// frame; then a key, taken whole, and the screen back.
void show_help(std::string_view title, std::span<const KeyHelp> lines) {
    const tk::SavedScreen covered = tk::save_screen();
    const tk::ColourPair colour = tk::current_colour();
    const int keys_width = widest(lines, &KeyHelp::keys);
    // The title and the closing line count too, since both lie on the frame and must fit it. The
    // browser's lines need 17 + 2 + 23 = 42 columns, more than either.
    const int text_width = std::max({keys_width + gap + widest(lines, &KeyHelp::does), int(title.size()),
                                     int(press_any_key.size())});
    // Half of the free columns, less the margin and the frame itself. On 80 columns a text width
    // of 42 gives left 16 and right 63, with 16 columns free on each side.
    const int left = (tk::screen_columns - text_width) / 2 - margin - 1;
    const int right = left + text_width + 2 * margin + 1;
    const int keys_column = left + 1 + margin;
    const int does_column = keys_column + keys_width + gap;
    const int top = first_line_row - 2;
    // Eleven lines fill rows 5-15, so the frame runs from row 3 to row 17 and its shadow falls on
    // row 18. A longer table grows downwards only.
    const int bottom = first_line_row + int(lines.size()) + 1;
    const int title_column = (left + right + 1 - int(title.size())) / 2;
    draw_shadowed_box({top, left, bottom, right}, "W+/B", {top, title_column, title});
    int row = first_line_row;
    for (const KeyHelp& line : lines) {
        tk::write_text(row, keys_column, line.keys);
        tk::write_text(row++, does_column, line.does);
    }
    tk::write_text(bottom, (left + right + 1 - int(press_any_key.size())) / 2, press_any_key);
    tk::show_cursor(false);
    tk::wait_key_to_close();
    tk::restore_screen(covered);
    tk::set_colour(colour);
}

}  // namespace

void browser_help() { show_help(" HELP - THE FILE BROWSER ", browser_keys); }

void picture_help() { show_help(" HELP - WHILE A PICTURE WAITS ", picture_keys); }

}  // namespace frontend
