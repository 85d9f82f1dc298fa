/*
 * Draws into the machine's text page, cell by cell, with one current colour pair shared by all
 * callers. Text, boxes and blanking pass through put(), which drops cells outside the screen, so
 * callers may give positions that lie partly or wholly outside. Cursor positions are clamped to
 * the screen instead. Saving and restoring copy the cells and the cursor but not the current
 * colour.
 */
#include "frontend/toolkit/screen.h"

#include <algorithm>

#include "machine/machine.h"

namespace frontend::toolkit {
namespace {

ColourPair current;

machine::TextPage& page() { return machine::pc().text; }

bool on_screen(int row, int column) {
    return row >= 0 && row < screen_rows && column >= 0 && column < screen_columns;
}

void put(int row, int column, uint8_t ch, uint8_t attribute) {
    if (!on_screen(row, column)) return;
    page().at(row, column) = machine::Cell{ch, attribute};
}

struct BoxChars {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
// Code page 437 line characters, in the order of the fields of BoxChars.
constexpr BoxChars single_box{218, 191, 192, 217, 196, 179};
constexpr BoxChars double_box{201, 187, 200, 188, 205, 186};

}  // namespace

void set_colour(std::string_view colour) { current = parse_colour(colour); }

void set_colour(ColourPair colour) { current = colour; }

ColourPair current_colour() { return current; }

void clear_screen() {
    page().clear(current.standard);
    set_cursor(0, 0);
}

// "HELLO" at column -2 shows "LLO" from column 0 and leaves the cursor on column 3. A row outside
// the screen shows nothing and leaves the cursor where it was.
void write_text_in(int row, int column, std::string_view text, uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        put(row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), attribute);
    }
    if (row >= 0 && row < screen_rows) {
        long end = static_cast<long>(column) + static_cast<long>(text.size());
        // Text that reaches the right edge leaves the cursor on the last column: five characters
        // at column 77 end at 82, which becomes 79.
        set_cursor(row, static_cast<int>(std::clamp<long>(end, 0, screen_columns - 1)));
    }
}

void write_text(int row, int column, std::string_view text) { write_text_in(row, column, text, current.standard); }

void write_char(int row, int column, uint8_t ch) {
    // The view refers to this local character; that is enough because the cells are filled before
    // write_text() returns.
    char c = static_cast<char>(ch);
    write_text(row, column, std::string_view(&c, 1));
}

void draw_box(int top, int left, int bottom, int right, BoxLines lines) {
    // A rectangle with its edges the wrong way round draws nothing, but one a single row or column
    // wide is drawn.
    if (bottom < top || right < left) return;
    const BoxChars& box = lines == BoxLines::single ? single_box : double_box;
    uint8_t attribute = current.standard;
    for (int column = left + 1; column < right; ++column) {
        put(top, column, box.horizontal, attribute);
        put(bottom, column, box.horizontal, attribute);
    }
    for (int row = top + 1; row < bottom; ++row) {
        put(row, left, box.vertical, attribute);
        put(row, right, box.vertical, attribute);
    }
    // The corners come last and the edges leave them out. In a box one row high the bottom corners
    // are the ones that remain, since they are written over the top ones.
    put(top, left, box.top_left, attribute);
    put(top, right, box.top_right, attribute);
    put(bottom, left, box.bottom_left, attribute);
    put(bottom, right, box.bottom_right, attribute);
}

void blank_rect(int top, int left, int bottom, int right) {
    // The limits are cut to the screen before looping, so a huge rectangle costs no more than a
    // full screen.
    for (int row = std::max(top, 0); row <= std::min(bottom, screen_rows - 1); ++row) {
        for (int column = std::max(left, 0); column <= std::min(right, screen_columns - 1); ++column) {
            put(row, column, ' ', current.standard);
        }
    }
}

SavedScreen save_screen() {
    SavedScreen saved;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            // Cells are stored row by row: row 2, column 5 is cell 2 * 80 + 5 = 165.
            // restore_screen() must use the same formula.
            saved.cells[row * screen_columns + column] = page().at(row, column);
        }
    }
    saved.cursor_row = page().cursor_row;
    saved.cursor_col = page().cursor_col;
    saved.cursor_visible = page().cursor_visible;
    return saved;
}

void restore_screen(const SavedScreen& saved) {
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            page().at(row, column) = saved.cells[row * screen_columns + column];
        }
    }
    // Goes through the clamp, so a SavedScreen filled in by hand can't put the cursor off the
    // screen.
    set_cursor(saved.cursor_row, saved.cursor_col);
    page().cursor_visible = saved.cursor_visible;
}

void show_cursor(bool visible) { page().cursor_visible = visible; }

void set_cursor(int row, int column) {
    // Row 30, column -1 becomes row 24, column 0.
    page().cursor_row = std::clamp(row, 0, screen_rows - 1);
    page().cursor_col = std::clamp(column, 0, screen_columns - 1);
}

void status_line_off() {}

}  // namespace frontend::toolkit
