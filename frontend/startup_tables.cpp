#include "frontend/startup_tables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "frontend/file_table.h"
#include "frontend/message_box.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/files.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/memory_files.h"
#include "frontend/toolkit/run_folders.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "machine/machine.h"

namespace frontend {

namespace tk = toolkit;

namespace {

struct TableKind {
    std::string_view file;    // "SYSTEM.DBF", as the user is told of it
    bool (*is_sound)();       // on the open table
    bool (*create)();
    bool holds_preferences;
};

constexpr std::array<TableKind, 2> tables{{
    {machine::dos::own_files::system_table, is_system_table_sound, create_system_table, true},
    {machine::dos::own_files::file_table, is_file_table_sound, create_file_table, false},
}};

std::string host_file(const TableKind& kind) { return own_file(kind.file); }

// "SYSTEM.BAK" beside the table, or "SYSTEM.B01" ... when older backups are
// there already.
std::optional<std::string> free_backup_name(const std::string& table_file) {
    const std::string base = table_file.substr(0, table_file.rfind('.'));
    if (!tk::file_exists(base + ".BAK")) return base + ".BAK";
    for (int number = 1; number <= 99; ++number) {
        char extension[8];
        std::snprintf(extension, sizeof extension, ".B%02d", number);
        if (!tk::file_exists(base + extension)) return base + extension;
    }
    return std::nullopt;
}

// Keeps a copy of a damaged table and puts a new one in its place; a file
// that takes no writes stays as it is, with a new table in memory for the
// run. A copy is kept only when the new table is on the disk, so that starts
// in a folder that refuses the new table leave no backups behind.
TableRepair replace_damaged(const TableKind& kind, const std::string& file) {
    TableRepair repair{std::string(kind.file), "", false};
    if (tk::file_takes_writes(file)) {
        std::optional<std::string> backup = free_backup_name(file);
        std::optional<std::string> bytes = tk::read_whole_file(file);
        const bool copied = backup && bytes && tk::write_whole_file(*backup, *bytes);
        repair.replaced = kind.create() && tk::table().saves_changes();
        if (copied && repair.replaced) repair.backup = backup->substr(backup->find_last_of('/') + 1);
        if (copied && !repair.replaced) tk::delete_file(*backup);
    }
    if (!repair.replaced) {
        tk::hold_in_memory(file);
        kind.create();
    }
    return repair;
}

// The program's home: the preferences folder, and a run folder of its own
// for this run's file list, made as needed; what killed runs left goes.
void prepare_home() {
    const machine::dos::OwnFilePlaces& places = machine::pc().dos.own_file_places();
    if (!places.preferences.empty()) tk::make_private_folders(places.preferences);
    if (!places.run.empty()) tk::prepare_run_folder(places.run);
    for (const TableKind& kind : tables) tk::remove_stale_scratch_files_beside(host_file(kind));
}

}  // namespace

StartupTables prepare_tables() {
    tk::memory_files::clear();
    prepare_home();
    StartupTables found;
    for (const TableKind& kind : tables) {
        const std::string file = host_file(kind);
        const std::string told_name(kind.file);
        bool saves_changes = true;
        if (!tk::file_exists(file)) {
            saves_changes = kind.create() && tk::table().saves_changes();
        } else {
            const bool sound = tk::open_table(file) && kind.is_sound();
            saves_changes = tk::table().saves_changes();
            tk::close_table();
            if (!sound) {
                found.repairs.push_back(replace_damaged(kind, file));
                saves_changes = true;  // a damaged table is told of in the repairs
            }
        }
        if (!saves_changes) found.unsaved.push_back(told_name);
        tk::close_table();
    }
    return found;
}

namespace {

const BoxFrame startup_box{8, 10, 16, 70};
constexpr int text_column = 13;

void wait_on_box() {
    tk::write_text(startup_box.bottom, 30, press_any_key);
    tk::show_cursor(false);
    tk::error_tone();
    tk::wait_key_to_close();
}

void clear_after_box() {
    tk::set_colour("");
    tk::clear_screen();
}

bool names(const std::vector<std::string>& list, const std::string& table) {
    return std::find(list.begin(), list.end(), table) != list.end();
}

std::string preferences_file() { return std::string(tables.front().file); }

std::string cannot_be_written(const std::string& table) { return table + " CANNOT BE WRITTEN."; }

// The repaired tables, then any table that cannot be written.
void show_repairs_box(const std::vector<TableRepair>& repairs, const std::vector<std::string>& unsaved) {
    draw_shadowed_box(startup_box, "w/r+", {8, 33, " TABLE ERROR "});
    int row = 10;
    bool all_replaced = true;
    for (const TableRepair& repair : repairs) {
        std::string line = repair.table + " WAS DAMAGED";
        if (!repair.replaced) {
            line = repair.table + " IS DAMAGED AND CANNOT BE REPLACED";
            all_replaced = false;
        } else {
            line += repair.backup.empty() ? " (NO COPY KEPT)" : ", KEPT AS " + repair.backup;
        }
        tk::write_text(row++, text_column, line);
    }
    for (const std::string& table : unsaved) tk::write_text(row++, text_column, cannot_be_written(table));
    tk::write_text(13, text_column, all_replaced ? "A NEW TABLE WITH ITS FIRST-RUN VALUES TAKES ITS PLACE."
                                                 : "FIRST-RUN VALUES SERVE UNTIL THE PROGRAM ENDS.");
    wait_on_box();
    clear_after_box();
}

// One line per table that cannot be written, then what that means: the
// preferences when SYSTEM is among them, else the file list.
void show_unsaved_box(const std::vector<std::string>& unsaved) {
    const bool preferences = names(unsaved, preferences_file());
    draw_shadowed_box(startup_box, "w/r+", {8, 34, preferences ? " PREFERENCES " : " FILE TABLE "});
    int row = 10;
    for (const std::string& table : unsaved) tk::write_text(row++, text_column, cannot_be_written(table));
    tk::write_text(13, text_column, preferences ? "PREFERENCES CANNOT BE SAVED: CHANGES MADE NOW"
                                                : "THE FILE LIST IS KEPT IN MEMORY: CHANGES MADE NOW");
    tk::write_text(14, text_column, "LAST ONLY UNTIL THE PROGRAM ENDS.");
    wait_on_box();
}

}  // namespace

std::vector<std::string> show_table_repairs(const StartupTables& found) {
    // Unless the preferences are at stake, a table that cannot be written is
    // named in the repairs box, so that one box says it all.
    const bool unsaved_among_repairs = !found.repairs.empty() && !names(found.unsaved, preferences_file());
    if (!found.repairs.empty())
        show_repairs_box(found.repairs, unsaved_among_repairs ? found.unsaved : std::vector<std::string>{});
    if (!found.unsaved.empty() && !unsaved_among_repairs) {
        show_unsaved_box(found.unsaved);
        clear_after_box();
    }
    std::vector<std::string> told = found.unsaved;
    for (const TableRepair& repair : found.repairs)
        if (!repair.replaced) told.push_back(repair.table);
    return told;
}

bool tell_unsaved_tables(std::vector<std::string>& told) {
    std::vector<std::string> unsaved;
    for (const TableKind& kind : tables) {
        const std::string file(kind.file);
        if (!names(told, file) && tk::held_in_memory(host_file(kind))) unsaved.push_back(file);
    }
    if (unsaved.empty()) return false;
    const tk::SavedScreen saved = tk::save_screen();
    const tk::ColourPair colour = tk::current_colour();
    show_unsaved_box(unsaved);
    tk::restore_screen(saved);
    tk::set_colour(colour);
    told.insert(told.end(), unsaved.begin(), unsaved.end());
    return true;
}

}  // namespace frontend
