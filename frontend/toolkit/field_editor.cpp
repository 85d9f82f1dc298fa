#include "frontend/toolkit/field_editor.h"

#include <algorithm>
#include <string>

#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"

namespace frontend::toolkit {
namespace {

constexpr int max_number_digits = 18;  // what a long holds for sure

// The field being edited: its characters under the mask, and the cursor.
class EditBuffer {
public:
    EditBuffer(std::string text, std::string_view mask) : text_(std::move(text)), mask_(mask) {
        cursor_ = next_editable(0, 1);
        if (cursor_ < 0) cursor_ = 0;
    }

    int width() const { return static_cast<int>(text_.size()); }
    const std::string& text() const { return text_; }
    int cursor() const { return cursor_; }
    bool changed() const { return changed_; }

    bool is_fixed(int position) const {
        if (position < 0 || position >= static_cast<int>(mask_.size())) return false;
        char m = mask_[position];
        return m != '!' && m != '9';
    }

    // Nearest position from `from` in direction `step` that takes a character; -1 if none.
    int next_editable(int from, int step) const {
        for (int i = from; i >= 0 && i < width(); i += step) {
            if (!is_fixed(i)) return i;
        }
        return -1;
    }

    // A typed character; false when the mask refuses it here.
    bool type(uint8_t ch) {
        int position = cursor_;
        if (position < width() && is_fixed(position) && ch == static_cast<uint8_t>(mask_[position])) {
            cursor_ = position + 1;  // typing the fixed character steps over it
            return true;
        }
        position = next_editable(position, 1);
        if (position < 0 || !accepts(position, ch)) return false;
        change();
        text_[position] = static_cast<char>(shaped(position, ch));
        cursor_ = position + 1;
        return true;
    }

    void move(int step) {
        int target = next_editable(cursor_ + step, step);
        if (target >= 0) cursor_ = target;
    }
    void home() { cursor_ = std::max(next_editable(0, 1), 0); }
    void end() {
        int last = next_editable(width() - 1, -1);
        while (last > 0 && text_[last] == ' ') {
            int before = next_editable(last - 1, -1);
            if (before < 0 || text_[before] != ' ') break;
            last = before;
        }
        if (last >= 0) cursor_ = last;
    }
    void backspace() {
        int target = next_editable(cursor_ - 1, -1);
        if (target < 0) return;
        cursor_ = target;
        blank_at_cursor();
    }
    void blank_at_cursor() {
        if (cursor_ >= width() || is_fixed(cursor_)) return;
        change();
        text_[cursor_] = ' ';
    }
    // Blanks every place that takes a character (the first digit of a number).
    void clear() {
        change();
        for (int i = 0; i < width(); ++i) {
            if (!is_fixed(i)) text_[i] = ' ';
        }
    }

private:
    // The fixed characters join the text with its first change; until then
    // the field shows and keeps the value as it was.
    void change() {
        if (changed_) return;
        changed_ = true;
        for (int i = 0; i < width(); ++i) {
            if (is_fixed(i)) text_[i] = mask_[i];
        }
    }

    bool accepts(int position, uint8_t ch) const {
        if (ch < 32 || ch == 127) return false;
        if (position < static_cast<int>(mask_.size()) && mask_[position] == '9') return ch >= '0' && ch <= '9';
        return true;
    }
    uint8_t shaped(int position, uint8_t ch) const {
        bool upper = position < static_cast<int>(mask_.size()) && mask_[position] == '!';
        return upper && ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
    }

    std::string text_;
    std::string mask_;
    int cursor_ = 0;
    bool changed_ = false;
};

// The part of the field on the screen: `shown` cells from `first`, which
// follows the cursor.
class FieldWindow {
public:
    FieldWindow(int row, int column, int field_width, int shown_width)
        : row_(row), column_(column),
          shown_(std::max(shown_width > 0 && shown_width < field_width ? shown_width : field_width, 1)) {}

    void show(const EditBuffer& buffer, uint8_t attribute) {
        const int cursor = std::min(buffer.cursor(), std::max(buffer.width() - 1, 0));
        if (cursor < first_) first_ = cursor;
        if (cursor >= first_ + shown_) first_ = cursor - shown_ + 1;
        write_text_in(row_, column_, visible(buffer.text(), first_), attribute);
        set_cursor(row_, column_ + cursor - first_);
    }
    // The field's start, in the current colour.
    void rest(std::string_view text) const { write_text(row_, column_, visible(text, 0)); }

private:
    std::string_view visible(std::string_view text, int from) const {
        return text.substr(std::min(std::size_t(from), text.size()), std::size_t(shown_));
    }

    int row_;
    int column_;
    int shown_;
    int first_ = 0;
};

// Runs the keys of one edit. A number field clears itself when its first key
// is a digit typed at the start.
EditEnd run_edit(FieldWindow& window, EditBuffer& buffer, bool is_number, bool tab_ends) {
    const ColourPair colour = current_colour();
    bool first_key = true;
    int start = buffer.cursor();
    for (;;) {
        window.show(buffer, colour.highlight);
        int key = wait_key();
        bool was_first = first_key;
        first_key = false;
        switch (key) {
            // The key that ends the edit is heard by nobody else.
            case key::enter: case key::up: case key::down: forget_last_key(); return EditEnd::accepted;
            case key::esc: forget_last_key(); return EditEnd::escaped;
            case key::tab:
                if (!tab_ends) continue;
                forget_last_key();
                return EditEnd::tab;
            case key::left: buffer.move(-1); continue;
            case key::right: buffer.move(1); continue;
            case key::home: buffer.home(); continue;
            case key::end: buffer.end(); continue;
            case key::backspace: buffer.backspace(); continue;
            case key::del: buffer.blank_at_cursor(); continue;
            default: break;
        }
        if (key <= 0 || key >= key::extended) continue;
        if (is_number && was_first && buffer.cursor() == start && key >= '0' && key <= '9') buffer.clear();
        buffer.type(static_cast<uint8_t>(key));
    }
}

// The number as the field shows it; zero shows as an empty field, ready for typing.
std::string right_aligned(long value, std::size_t width) {
    std::string digits = value == 0 ? std::string() : std::to_string(value);
    if (digits.size() >= width) return digits.substr(0, width);
    return std::string(width - digits.size(), ' ') + digits;
}

long digits_value(std::string_view text) {
    long value = 0;
    int digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || digits == max_number_digits) continue;
        value = value * 10 + (c - '0');
        ++digits;
    }
    return value;
}

}  // namespace

EditEnd edit_text(int row, int column, std::string& value, std::string_view mask, EditView view) {
    std::string start = value.empty() ? std::string(mask.size(), ' ') : value;
    EditBuffer buffer(start, mask);
    if (view.from_end) buffer.end();
    FieldWindow window(row, column, buffer.width(), view.shown_width);
    EditEnd end = run_edit(window, buffer, false, view.tab_ends);
    const bool kept = end != EditEnd::escaped && buffer.changed();
    if (kept) value = buffer.text();
    window.rest(kept ? buffer.text() : start);
    return end;
}

EditEnd edit_number(int row, int column, long& value, std::string_view mask) {
    std::size_t width = mask.empty() ? 1 : mask.size();
    EditBuffer buffer(right_aligned(value, width), mask);
    FieldWindow window(row, column, buffer.width(), 0);
    EditEnd end = run_edit(window, buffer, true, false);
    if (end == EditEnd::accepted && buffer.changed()) value = digits_value(buffer.text());
    write_text(row, column, right_aligned(value, width));
    return end;
}

}  // namespace frontend::toolkit
