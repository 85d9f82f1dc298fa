#pragma once
// Where the 80 x 25 text page goes on a terminal of any size. A terminal of
// 25 rows or more shows it whole, from the top-left corner; one of 24 rows
// (xterm's default, tmux with its status bar) leaves out the browser's
// spare row, the blank row between its two rows of key names; a smaller one
// shows how large it must be instead.
#include <optional>
#include <string>
#include <vector>

namespace host {

constexpr int least_terminal_rows = 24;
constexpr int least_terminal_columns = 80;
// Blank on the browser screen and on every screen drawn over it.
constexpr int spare_text_row = 23;

class TextLayout {
public:
    static TextLayout for_terminal(int rows, int columns);

    // Whether the page can be shown at all.
    bool fits() const { return fits_; }
    // The terminal row that shows row `page_row` of the page; nothing for
    // the row left out, or when the page does not fit.
    std::optional<int> terminal_row(int page_row) const;
    // The page row shown on terminal row `row`; nothing below the page.
    std::optional<int> page_row(int row) const;
    // How many terminal rows the page takes.
    int shown_rows() const;

    friend bool operator==(const TextLayout&, const TextLayout&) = default;

private:
    bool fits_ = true;
    bool without_spare_row_ = false;
};

// The lines that say how large the terminal must be, each at most `columns`
// wide (words wrapped), at most `rows` of them.
std::vector<std::string> too_small_message(int rows, int columns);

}  // namespace host
