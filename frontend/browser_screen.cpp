#include "frontend/browser_screen.h"

#include <array>
#include <ctime>
#include <string_view>

#include "frontend/engine_calls.h"
#include "frontend/message_box.h"
#include "frontend/result_words.h"
#include "frontend/settings_panel.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// The keys the browser offers, as written on rows 22 and 24.
struct KeyLabel {
    int row;
    int name_column;
    std::string_view name;
    int label_column;
    std::string_view label;
    int key;
};

// Ctrl+F8 stands two columns left of where it stood alone, so that F1 fits
// at the end of row 24.
constexpr std::array<KeyLabel, 9> key_labels{{
    {22, 2, "F2", 4, "Preferences", tk::key::f2},
    {22, 18, "F3", 20, "Mark All", tk::key::f3},
    {22, 31, "F4", 33, "Unmark All", tk::key::f4},
    {24, 47, "Ctrl+F8", 54, "View & Print Screen", tk::key::ctrl_f8},
    {24, 74, "F1", 76, "Help", tk::key::f1},
    {24, 2, "Ctrl+F5", 9, "Delete File", tk::key::ctrl_f5},
    {24, 23, "Ctrl+F6", 30, "Change Drive\\Dir", tk::key::ctrl_f6},
    {22, 46, "F8", 48, "Print Image/s", tk::key::f8},
    {22, 64, "F10", 67, "View Image/s", tk::key::f10},
}};

// From the key's name to the end of its label.
constexpr std::array<tk::ClickableKey, key_labels.size()> clickable_key_labels = [] {
    std::array<tk::ClickableKey, key_labels.size()> keys{};
    for (std::size_t i = 0; i < key_labels.size(); ++i) {
        const KeyLabel& label = key_labels[i];
        keys[i] = {label.row, label.name_column, label.label_column + static_cast<int>(label.label.size()) - 1,
                   label.key};
    }
    return keys;
}();

// A line inside the boxes, from column 26 to the frame.
constexpr std::size_t box_line_width = 37;

// The boxes share frame, colour and the closing line; a line too long for
// the frame (a long file name) is cut at its inner edge.
void browser_box(TextAt title, TextAt first, TextAt second) {
    const BoxFrame frame{10, 23, 16, 64};
    draw_shadowed_box(frame, "w/r+", title);
    for (const TextAt& line : {first, second})
        tk::write_text(line.row, line.column, fit_width(line.text, frame.right - line.column));
    tk::write_text(16, 30, press_any_key);
    tk::set_colour("W/R+");
    tk::show_cursor(false);
}

}  // namespace

std::span<const tk::ClickableKey> key_bar_clicks() { return clickable_key_labels; }

std::string title_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%m/%d/%y", &local);
    return text;
}

void draw_browser_screen() {
    tk::set_colour("w/rb+");
    tk::clear_screen();
    tk::draw_box(1, 2, 21, 40, tk::BoxLines::single);
    tk::set_colour("G+/RB+");
    draw_panel_frames();
    tk::write_text(2, 43, " VIEW AND PRINT SETTINGS");
    tk::set_colour("rg+/rb+");
    tk::write_text(0, 32, " PIX-MATE II PLUS ");
    tk::set_colour("w/rb+");
    tk::write_text(0, 70, title_date());
    for (const KeyLabel& key : key_labels) {
        tk::set_colour("G+/RB+");
        tk::write_text(key.row, key.name_column, key.name);
        tk::set_colour("w+/rb+");
        tk::write_text(key.row, key.label_column, key.label);
    }
}

void BOX3EEE() {
    browser_box({10, 38, " FILE ERROR "}, {12, 26, "THERE ARE NO FILES IN THIS DIRECTORY, "},
                {13, 26, "OR THE DIRECTORY DOES NOT EXIST."});
}

void print_error_box(std::string_view file, std::string_view code, std::string_view reason) {
    const std::string first = "FILE " + std::string(file) + " WAS NOT PRINTED.";
    browser_box({10, 37, " PRINT ERROR "}, {12, 26, first}, {13, 26, result_words(code)});
    tk::set_colour("w/r+");
    tk::write_text(14, 26, code_line(code, reason, box_line_width));
    tk::set_colour("W/R+");
}

void working_file_box(std::string_view file) {
    browser_box({10, 37, " DELETE ERROR "}, {12, 26, "PIX-MATE NEEDS " + std::string(file)},
                {13, 26, "THIS FILE IS NOT DELETED."});
}

void file_not_found_box(std::string_view file) {
    browser_box({10, 38, " FILE ERROR "}, {12, 26, "FILE NOT FOUND - " + std::string(file)},
                {13, 26, "IT WAS DELETED OR RENAMED."});
}

}  // namespace frontend
