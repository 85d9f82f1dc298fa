/*
 * Runs a modal table browser that draws rows straight into the text screen's cells and turns keys
 * and clicks into moves. The record numbers of the visible rows are read once and kept until a
 * handler asks for a refresh, while the table's own current row decides where the highlight
 * stands. A move therefore positions the table first, and the highlight, the scrolling and the
 * redraw follow from it. The loop at the end reads a key, lets the browser act on it, passes the
 * resulting status to the handler and obeys the answer. The table has to be open before the browse
 * starts, since column widths and rows come from it.
 */
#include "frontend/toolkit/browser.h"

#include <algorithm>
#include <vector>

#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "machine/machine.h"

namespace frontend::toolkit {
namespace {

constexpr uint8_t vertical_line = 179;
constexpr uint8_t double_horizontal = 205;
constexpr uint8_t double_down_tee = 209;  // the heading line over a column separator

struct PlacedColumn {
    std::string heading;
    std::string field;
    int left = 0;
    int width = 0;
    std::function<std::string(int record)> shown;
};

class Browser {
public:
    // Rows start two lines below top, under the headings and the double line. With top 4 and
    // bottom 20 the page is 20 - 4 - 1 = 15 lines, screen rows 6 to 20. The page never falls below
    // one line, which keeps the scrolling arithmetic valid in a tiny rectangle.
    Browser(int top, int left, int bottom, int right, std::span<const BrowseColumn> columns,
            std::span<const ClickableKey> clickable_keys)
        : top_(top), right_(right), page_(std::max(bottom - top - 1, 1)), clickable_keys_(clickable_keys) {
        int x = left;
        for (const BrowseColumn& column : columns) {
            int width = column.width > 0 ? column.width
                                         : std::max(static_cast<int>(column.heading.size()),
                                                    table().field_width(column.field));
            columns_.push_back({column.heading, column.field, x, width, column.shown});
            // The 3 leaves room for the blank, line and blank of the separator: a column at 2 that
            // is 12 wide puts the next one at 17.
            x += width + 3;
        }
    }

    bool empty() const { return rows_.empty(); }
    int column_number() const { return column_ + 1; }

    void reload() {
        rows_ = table().visible_records();
        follow_table();
        draw_all();
    }

    // Takes the table's current row as the highlighted one.
    void follow_table() {
        if (rows_.empty()) return;
        auto found = std::find(rows_.begin(), rows_.end(), table().record_number());
        if (found != rows_.end()) {
            index_ = static_cast<int>(found - rows_.begin());
        } else {
            // The current record is no longer among the rows, for instance after a refresh. The
            // highlight keeps its position as far as the list allows (index 9 with nine rows left
            // becomes 8), and the table is moved to match.
            index_ = std::clamp(index_, 0, static_cast<int>(rows_.size()) - 1);
            table().go_to(rows_[index_]);
        }
        if (index_ < first_) first_ = index_;
        // Scrolls just far enough to bring the highlight onto the last line: index 20 with a page
        // of 15 gives first row 6.
        if (index_ >= first_ + page_) first_ = index_ - page_ + 1;
    }

    // Follows a handler that may have moved the table.
    void after_handler() {
        // Redraws only what a move changed: everything after a scroll, otherwise the old and the
        // new line. Changed contents of a row that stays put are not noticed here, so a handler
        // that edits rows has to answer browse_refresh.
        if (rows_.empty()) return;
        int before_first = first_;
        int before_index = index_;
        follow_table();
        if (first_ != before_first) {
            draw_all();
        } else if (index_ != before_index) {
            draw_line(before_index - first_);
            draw_line(index_ - first_);
        }
    }

    // A key: moves and answers the status for the handler.
    int handle(int key) {
        const int last = static_cast<int>(rows_.size()) - 1;
        int target = index_;
        switch (key) {
            case key::up: if (index_ == 0) return browse_top; target = index_ - 1; break;
            case key::down: if (index_ == last) return browse_bottom; target = index_ + 1; break;
            case key::page_up: if (index_ == 0) return browse_top; target = std::max(index_ - page_, 0); break;
            case key::page_down: if (index_ == last) return browse_bottom; target = std::min(index_ + page_, last); break;
            // Unlike Up and PgUp, this reports idle even when the first row is already
            // highlighted.
            case key::ctrl_page_up: target = 0; break;
            case key::ctrl_page_down: target = last; break;
            case key::left: return move_column(column_ - 1);
            case key::right: return move_column(column_ + 1);
            case key::home: return move_column(0);
            case key::end: return move_column(static_cast<int>(columns_.size()) - 1);
            case key::click: return click(last_click());
            default: return browse_exception;
        }
        table().go_to(rows_[target]);
        after_handler();
        return browse_idle;
    }

private:
    int click(CellClick at) {
        const int line = at.row - top_ - 2;
        const int target = first_ + line;
        const int column = column_at(at.column);
        if (line >= 0 && line < page_ && target < static_cast<int>(rows_.size()) && column >= 0) {
            // The column does not matter here: a click on another cell of the highlighted row acts
            // as Enter and leaves the current column as it was.
            if (target == index_) {
                put_key(key::enter);
                return browse_idle;
            }
            // Set before the redraw, so that the new line is drawn with its highlight in the
            // clicked column.
            column_ = column;
            table().go_to(rows_[target]);
            after_handler();
            return browse_idle;
        }
        if (auto key = clicked_key(clickable_keys_, at)) put_key(*key);
        return browse_idle;
    }

    // The column whose cell (or the separator after it) holds a screen
    // column; -1 outside them all.
    int column_at(int screen_column) const {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const PlacedColumn& column = columns_[c];
            // The three separator cells count as part of the column before them, so no gap lies
            // between columns: left 2 and width 12 reach to 16. The last column has no separator
            // and ends at its own last cell, 13 in that case.
            const int right = column.left + column.width + (c + 1 < columns_.size() ? 2 : -1);
            if (screen_column >= column.left && screen_column <= std::min(right, right_)) return static_cast<int>(c);
        }
        return -1;
    }

    int move_column(int column) {
        // A move past either edge is ignored and still reported as idle, so the handler gets no
        // edge status for columns.
        if (column >= 0 && column < static_cast<int>(columns_.size()) && column != column_) {
            column_ = column;
            draw_line(index_ - first_);
        }
        return browse_idle;
    }

    // Headings, the line under them and every row line; nothing right of the
    // last column, where the handler may draw.
    void draw_all() {
        const uint8_t normal = current_colour().standard;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const PlacedColumn& column = columns_[c];
            write_cell(top_, column.left, column.heading, column.width, normal);
            for (int x = column.left; x < column.left + column.width; ++x) put(top_ + 1, x, double_horizontal, normal);
            if (c + 1 < columns_.size()) {
                write_separator(top_, column.left + column.width, normal);
                put(top_ + 1, column.left + column.width, double_horizontal, normal);
                put(top_ + 1, column.left + column.width + 1, double_down_tee, normal);
                put(top_ + 1, column.left + column.width + 2, double_horizontal, normal);
            }
        }
        for (int line = 0; line < page_; ++line) draw_line(line);
    }

    void draw_line(int line) {
        if (line < 0 || line >= page_) return;
        const ColourPair colour = current_colour();
        const int row = top_ + 2 + line;
        const int at = first_ + line;
        // Lines past the last row are still written, as blanks, which wipes rows left there by a
        // longer list.
        const bool has_record = at < static_cast<int>(rows_.size());
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const PlacedColumn& column = columns_[c];
            std::string text;
            if (has_record) text = column.shown ? column.shown(rows_[at]) : table().text_at(rows_[at], column.field);
            bool current = has_record && at == index_ && static_cast<int>(c) == column_;
            write_cell(row, column.left, text, column.width, current ? colour.highlight : colour.standard);
            if (c + 1 < columns_.size()) write_separator(row, column.left + column.width, colour.standard);
        }
        if (has_record && at == index_ && !columns_.empty()) set_cursor(row, columns_[column_].left);
    }

    void write_cell(int row, int left, std::string text, int width, uint8_t attribute) {
        // Pads a short text and cuts a long one to the column's width, so each cell fully covers
        // what stood there before.
        text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
        for (int i = 0; i < width; ++i) put(row, left + i, static_cast<uint8_t>(text[i]), attribute);
    }

    void write_separator(int row, int left, uint8_t attribute) {
        put(row, left, ' ', attribute);
        put(row, left + 1, vertical_line, attribute);
        put(row, left + 2, ' ', attribute);
    }

    // One cell of the browse area; nothing right of the area or off the screen.
    void put(int row, int column, uint8_t ch, uint8_t attribute) {
        // Columns are laid out without regard to the right edge, so one that reaches past it is
        // cut off here cell by cell.
        if (column > right_ || row < 0 || row >= screen_rows || column < 0 || column >= screen_columns) return;
        machine::pc().text.at(row, column) = machine::Cell{ch, attribute};
    }

    int top_;
    int right_;
    int page_;
    // A view of the caller's keys, which must outlive the browse; the columns are copied instead.
    std::span<const ClickableKey> clickable_keys_;
    std::vector<PlacedColumn> columns_;
    // Record numbers in display order, as of the last reload.
    std::vector<int> rows_;
    int index_ = 0;  // the highlighted row, in rows_
    int first_ = 0;  // the row on the first line
    int column_ = 0;
};

}  // namespace

void browse(int top, int left, int bottom, int right, std::span<const BrowseColumn> columns,
            const BrowseHandler& handler, std::span<const ClickableKey> clickable_keys) {
    Browser browser(top, left, bottom, right, columns, clickable_keys);
    browser.reload();
    // Obeys an answer; false when the browse ends.
    auto obey = [&](int answer) {
        if (answer == browse_stop) return false;
        if (answer == browse_refresh)
            browser.reload();
        else
            browser.after_handler();
        return true;
    };
    // An idle call is due before the next key once the buffer is empty, so
    // that a key read by the handler itself (in a message box) is seen.
    bool idle_due = true;
    for (;;) {
        if (browser.empty()) {
            // A waiting key is taken first, so the handler hears it as the last key.
            if (!machine::pc().keyboard.empty()) wait_key();
            if (!obey(handler(browse_empty, browser.column_number()))) return;
            // Blocks while the list stays empty, so that the handler is not called in a tight
            // loop. A key already in the buffer is left for the top of the next pass.
            if (browser.empty() && machine::pc().keyboard.empty()) wait_key();
            continue;
        }
        if (idle_due && machine::pc().keyboard.empty()) {
            idle_due = false;
            if (!obey(handler(browse_idle, browser.column_number()))) return;
        }
        int status = browser.handle(wait_key());
        // After a handled key the handler has just heard idle, so no second idle call follows. A
        // refused move or an unhandled key, such as Up on the first row, makes one due again.
        idle_due = status != browse_idle;
        if (!obey(handler(status, browser.column_number()))) return;
    }
}

}  // namespace frontend::toolkit
