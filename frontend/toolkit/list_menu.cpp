/*
 * Runs a scrolling light-bar menu from first drawing to the user's choice. list_menu_choose takes
 * keys in a loop; ListMenu works out which item a key or click means, and move_to brings the bar
 * there and redraws. Between calls the bar's item lies within the lines shown, from first_ to
 * first_ + rows - 1, and draw relies on this to place the cursor. Items count from 0 inside the
 * class and from 1 for the caller.
 */
#include "frontend/toolkit/list_menu.h"

#include <algorithm>

#include "frontend/toolkit/clicks.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"

namespace frontend::toolkit {
namespace {

constexpr uint8_t more_above = 24;
constexpr uint8_t more_below = 25;

class ListMenu {
public:
    // Leaves at least one line, and one text column beside the marks' column. The items are only
    // viewed, not copied, so they must outlive the menu.
    ListMenu(ListPlace place, std::span<const std::string> items)
        : place_{place.top, place.left, std::max(place.rows, 1), std::max(place.width, 2)},
          items_(items),
          colour_(current_colour()) {}

    int count() const { return static_cast<int>(items_.size()); }
    int current() const { return current_; }

    // Moves the bar to `item` (0-based), scrolling the list to keep it in view.
    void move_to(int item) {
        // Needs at least one item, as clamp's upper bound would otherwise lie below its lower one;
        // list_menu_choose returns early for an empty list.
        current_ = std::clamp(item, 0, count() - 1);
        if (current_ < first_) first_ = current_;
        // Scrolls just far enough to put the item on the last line: with 5 rows, moving from the
        // top to item 7 sets first_ to 3, showing 3 to 7.
        if (current_ >= first_ + place_.rows) first_ = current_ - place_.rows + 1;
        draw();
    }

    // Where a key sends the bar; -1 for a key that moves nothing.
    int target(int key) const {
        const int last = count() - 1;
        switch (key) {
            case key::up: case key::left:
                // Without wrapping, the first item answers with itself, which the caller takes as
                // no move.
                return current_ > 0 ? current_ - 1 : (menu_wraps() ? last : 0);
            case key::down: case key::right:
                return current_ < last ? current_ + 1 : (menu_wraps() ? 0 : last);
            // Pages stop at the ends of the list even where the arrows wrap.
            case key::page_up: return std::max(current_ - place_.rows, 0);
            case key::page_down: return std::min(current_ + place_.rows, last);
            case key::home: return 0;
            case key::end: return last;
            default: return -1;
        }
    }

    // The item under a click; -1 for none.
    int clicked(CellClick click) const {
        const int line = click.row - place_.top;
        // The marks' column lies outside text_width(), so a click on a scroll mark picks nothing.
        if (line < 0 || line >= place_.rows || click.column < place_.left ||
            click.column >= place_.left + text_width())
            return -1;
        const int item = first_ + line;
        // Lines below the end of a short list are blank and hold no item.
        return item < count() ? item : -1;
    }

private:
    int text_width() const { return place_.width - 1; }

    void draw() const {
        for (int line = 0; line < place_.rows; ++line) {
            const int item = first_ + line;
            // Lines past the last item are written as blanks, so whatever stood in the rectangle
            // is covered.
            std::string text = item < count() ? items_[item] : std::string();
            // Cuts or pads to the text width, which lets the bar's colour fill the line.
            text.resize(static_cast<std::size_t>(text_width()), ' ');
            write_text_in(place_.top + line, place_.left, text, item == current_ ? colour_.highlight : colour_.standard);
        }
        const int marks = place_.left + text_width();
        const bool above = first_ > 0;
        const bool below = first_ + place_.rows < count();
        for (int line = 0; line < place_.rows; ++line) {
            uint8_t mark = ' ';
            if (line == 0 && above) mark = more_above;
            // In a place of one row this overrides the mark for more above, so the lower mark
            // shows when both apply.
            if (line == place_.rows - 1 && below) mark = more_below;
            write_text_in(place_.top + line, marks, std::string(1, static_cast<char>(mark)), colour_.standard);
        }
        set_cursor(place_.top + current_ - first_, place_.left);
    }

    ListPlace place_;
    std::span<const std::string> items_;
    ColourPair colour_;
    int current_ = 0;
    int first_ = 0;
};

}  // namespace

int list_menu_choose(ListPlace place, std::span<const std::string> items, int initial) {
    if (items.empty()) return 0;
    ListMenu menu(place, items);
    menu.move_to(initial >= 1 && initial <= menu.count() ? initial - 1 : 0);
    for (;;) {
        const int key = wait_key();
        // The key that closes the menu is heard by nobody else.
        if (key == key::enter || key == key::esc) forget_last_key();
        if (key == key::enter) return menu.current() + 1;
        if (key == key::esc) return 0;
        if (key == key::click) {
            // A click beside the items is ignored and the menu goes on waiting.
            const int picked = menu.clicked(last_click());
            if (picked < 0) continue;
            // Moves the bar before returning, so the screen shows the item that was picked.
            menu.move_to(picked);
            return picked + 1;
        }
        const int next = menu.target(key);
        // Keys without a target give -1; a target equal to the current item is skipped to save a
        // redraw.
        if (next >= 0 && next != menu.current()) menu.move_to(next);
    }
}

}  // namespace frontend::toolkit
