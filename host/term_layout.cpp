/*
 * Maps rows of the machine's text page to terminal rows and back, leaving out one spare page row
 * when the terminal is too short for the whole page. for_terminal decides this once, and the other
 * methods rely on the two flags it sets.
 */
#include "host/term_layout.h"

#include <sstream>

#include "machine/text_page.h"

namespace host {

TextLayout TextLayout::for_terminal(int rows, int columns) {
    TextLayout layout;
    layout.fits_ = rows >= least_terminal_rows && columns >= least_terminal_columns;
    layout.without_spare_row_ = layout.fits_ && rows < machine::TextPage::rows;
    return layout;
}

std::optional<int> TextLayout::terminal_row(int page_row) const {
    if (!fits_ || page_row < 0 || page_row >= machine::TextPage::rows) return std::nullopt;
    if (!without_spare_row_ || page_row < spare_text_row) return page_row;
    if (page_row == spare_text_row) return std::nullopt;
    // Rows below the omitted one move up: page row spare_text_row + 1 lands on terminal row
    // spare_text_row, and page_row() adds the one back.
    return page_row - 1;
}

std::optional<int> TextLayout::page_row(int row) const {
    if (!fits_ || row < 0 || row >= shown_rows()) return std::nullopt;
    if (without_spare_row_ && row >= spare_text_row) return row + 1;
    return row;
}

int TextLayout::shown_rows() const {
    if (!fits_) return 0;
    return without_spare_row_ ? machine::TextPage::rows - 1 : machine::TextPage::rows;
}

std::vector<std::string> too_small_message(int rows, int columns) {
    const std::string text = "PIX-MATE needs a terminal of at least " + std::to_string(least_terminal_columns) +
                             " x " + std::to_string(least_terminal_rows) + " characters; this one is " +
                             std::to_string(columns) + " x " + std::to_string(rows) + ".";
    std::vector<std::string> lines;
    // Must come before the casts to std::size_t: a negative width would turn huge, and at width 0
    // the cutting loop would never end.
    if (rows <= 0 || columns <= 0) return lines;
    std::istringstream words(text);
    std::string line;
    auto finish_line = [&] {
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    for (std::string word; words >> word;) {
        // The 1 is the joining space: at 10 columns "needs a" and "terminal" make 7 + 1 + 8 = 16,
        // so a new line starts.
        if (!line.empty() && line.size() + 1 + word.size() > std::size_t(columns)) finish_line();
        // A word wider than the terminal is cut into pieces that fit.
        while (word.size() > std::size_t(columns)) {
            finish_line();
            lines.push_back(word.substr(0, columns));
            word.erase(0, columns);
        }
        line += (line.empty() ? "" : " ") + word;
    }
    finish_line();
    if (lines.size() > std::size_t(rows)) lines.resize(rows);
    return lines;
}

}  // namespace host
