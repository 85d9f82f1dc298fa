#include "frontend/key_handler.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/browser_screen.h"
#include "frontend/directory_prompt.h"
#include "frontend/file_details.h"
#include "frontend/file_table.h"
#include "frontend/help_screen.h"
#include "frontend/picture_commands.h"
#include "frontend/preference_rules.h"
#include "frontend/preferences_menu.h"
#include "frontend/settings_panel.h"
#include "frontend/startup_tables.h"
#include "frontend/toolkit/browser.h"
#include "frontend/toolkit/files.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"

namespace frontend {

namespace tk = toolkit;

namespace {

constexpr int scroll_column = 39;

// The columns of the browse; the widths put the column lines on columns 16,
// 22 and 31, where the junctions of the frame meet them.
const std::array<tk::BrowseColumn, 4> browse_columns{{
    {"FILES", "FILES", 12},
    {"EXT", "EXT", 3},
    {"MARKED", "MARKED", 6},
    {"DEL", "DEL", 5, del_column_text},
}};

void draw_junctions() {
    tk::write_char(3, 2, 198);
    tk::write_char(3, 40, 181);
    tk::write_char(3, 38, 209);
    for (int row = 4; row <= 20; ++row) tk::write_char(row, 38, 179);
    for (int column : {38, 16, 22, 31}) tk::write_char(21, column, 193);
}

void reopen_file_table(const Globals& globals) {
    tk::open_table(file_table_name());
    tk::table().go_to(int(globals.REC));
}

// A box that waits: tone, key, then back to the screen it covered. The key
// that closes the box does nothing else.
void refuse(const std::function<void()>& box, const tk::SavedScreen& saved) {
    box();
    tk::error_tone();
    tk::wait_key_to_close();
    tk::set_colour("W/RB+");
    tk::restore_screen(saved);
}

// Ctrl+F5. The program's own files and a file that has gone since the row
// was listed are refused with a box, and the browse comes back on the same row.
void delete_row_file(Globals& g, const tk::SavedScreen& saved) {
    g.INDEX = 1;
    tk::Table& table = tk::table();
    if (table.at_end()) return;  // an empty table names no file
    std::function<void()> box;
    if (is_working_file(g))
        box = [] { working_file_box(current_picture_name()); };
    else if (!is_current_file_present(g))
        box = [] { file_not_found_box(current_picture_name()); };
    if (!box) {
        delete_current_file(g);
        return;
    }
    g.REC = table.record_number();
    refuse(box, saved);
}

// F10, F8 and Ctrl+F8 over the marked files, the window preference kept
// around them; the browse comes back on the row it left.
void run_picture_command(Globals& g, int key, const tk::SavedScreen& saved) {
    const std::string windr = g.WINDR;
    const std::string windb = g.WINDB;
    g.INDEX = 1;
    g.REC = tk::table().record_number();
    if (key == tk::key::ctrl_f8) {
        PRINT5(g);
    } else {
        if (key == tk::key::f10)
            PRINT1(g);
        else
            PRINT2(g);
        tk::restore_screen(saved);
        tk::show_cursor(false);
        reopen_file_table(g);
    }
    g.WINDR = windr;
    g.WINDB = windb;
    if (key == tk::key::f10) CURR(g);
    tk::put_key(tk::key::none);
}

// The key map: the key most recently read, whoever read it. Nothing when it
// is no key of the map.
std::optional<int> act_on_key(Globals& g, const tk::SavedScreen& saved) {
    tk::Table& table = tk::table();
    switch (tk::last_key()) {
    case tk::key::f1:
        browser_help();
        return tk::browse_continue;
    case tk::key::f2:
        g.INDEX = 1;
        g.REC = table.record_number();
        RETRIEV1(g);
        tk::put_key(tk::key::none);
        tk::restore_screen(saved);
        CURR(g);
        reopen_file_table(g);
        return tk::browse_stop;
    case tk::key::f3:
    case tk::key::f4:
        set_all_marks(tk::last_key() == tk::key::f3);
        tk::put_key(tk::key::none);
        return tk::browse_refresh;
    case tk::key::ctrl_f5:
        delete_row_file(g, saved);
        tk::put_key(tk::key::none);
        return tk::browse_stop;
    case tk::key::ctrl_f6:
        g.CONTINUE = 1;
        DIRECT1(g);
        g.INDEX = 1;
        return tk::browse_stop;
    case tk::key::enter:
        toggle_mark();
        tk::put_key(tk::key::none);
        return tk::browse_refresh;
    case tk::key::esc:
        tk::delete_file(own_file(machine::dos::own_files::marked_index));
        tk::delete_file(own_file(machine::dos::own_files::deleted_index));
        g.CONTINUE = 0;
        tk::set_colour("");
        tk::clear_screen();
        return tk::browse_stop;
    case tk::key::ctrl_f8:
    case tk::key::f8:
    case tk::key::f10:
        run_picture_command(g, tk::last_key(), saved);
        return tk::browse_stop;
    default:
        return std::nullopt;
    }
}

}  // namespace

void draw_scroll_bar() {
    const tk::Table& table = tk::table();
    const std::vector<int> visible = table.visible_records();
    const int record = table.record_number();
    const bool first = !visible.empty() && record == visible.front();
    const bool last = !visible.empty() && record == visible.back();
    tk::write_char(4, scroll_column, first ? 25 : 18);
    tk::write_char(20, scroll_column, last ? 24 : 18);
    for (int row = 5; row <= 19; ++row) tk::write_char(row, scroll_column, ' ');
    tk::write_char(scroll_mark_row(record, table.record_count()), scroll_column, 177);
}

int DB_UDF88(Globals& globals, int status, int) {
    const tk::SavedScreen saved = tk::save_screen();
    draw_junctions();
    draw_scroll_bar();
    file_details(globals);
    if (auto answer = act_on_key(globals, saved)) return *answer;
    // A table the disk refused is said while the browser waits, once.
    if (status == tk::browse_idle && tell_unsaved_tables(globals.tables_told_unsaved)) return tk::browse_continue;
    switch (status) {
    case tk::browse_top:
    case tk::browse_bottom:
        // The end of the list is told by a tone; the browse stays as it was.
        tk::error_tone();
        return tk::browse_continue;
    case tk::browse_empty:
        BOX3EEE();
        tk::error_tone();
        // The key pressed at this box is the user's next command: Esc leaves
        // the program, Ctrl+F6 chooses another folder.
        tk::wait_key();
        tk::set_colour("W+/RB+");
        return tk::browse_stop;
    default:
        return tk::browse_continue;
    }
}

void browse_file_table(Globals& globals) {
    tk::browse(2, 3, 20, 39, browse_columns,
               [&globals](int status, int column) { return DB_UDF88(globals, status, column); }, key_bar_clicks());
}

}  // namespace frontend
