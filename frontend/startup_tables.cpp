#include "frontend/startup_tables.h"

#include <array>
#include <cstdio>
#include <optional>

#include "frontend/file_table.h"
#include "frontend/message_box.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/files.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/memory_files.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "machine/machine.h"

namespace frontend {

namespace tk = toolkit;

namespace {

struct TableKind {
    const char* name;         // "SYSTEM"
    bool (*is_sound)();       // on the open table
    bool (*create)();
    bool holds_preferences;
};

constexpr std::array<TableKind, 2> tables{{
    {"SYSTEM", is_system_table_sound, create_system_table, true},
    {"DATABASE", is_file_table_sound, create_file_table, false},
}};

// "SYSTEM.BAK", or "SYSTEM.B01" ... when older backups are there already.
std::optional<std::string> free_backup_name(const std::string& base) {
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
    TableRepair repair{file, "", false};
    if (tk::file_takes_writes(file)) {
        std::optional<std::string> backup = free_backup_name(kind.name);
        std::optional<std::string> bytes = tk::read_whole_file(file);
        const bool copied = backup && bytes && tk::write_whole_file(*backup, *bytes);
        repair.replaced = kind.create() && tk::table().saves_changes();
        if (copied && repair.replaced) repair.backup = *backup;
        if (copied && !repair.replaced) tk::delete_file(*backup);
    }
    if (!repair.replaced) {
        tk::hold_in_memory(file);
        kind.create();
    }
    return repair;
}

}  // namespace

StartupTables prepare_tables() {
    tk::memory_files::clear();
    StartupTables found;
    for (const TableKind& kind : tables) {
        const std::string file = tk::table_file_name(kind.name);
        bool saves_changes = true;
        if (!tk::file_exists(file)) {
            saves_changes = kind.create() && tk::table().saves_changes();
        } else {
            const bool sound = tk::open_table(kind.name) && kind.is_sound();
            saves_changes = tk::table().saves_changes();
            tk::close_table();
            if (!sound) {
                found.repairs.push_back(replace_damaged(kind, file));
                saves_changes = true;  // a damaged SYSTEM is told of in the repairs
            }
        }
        if (kind.holds_preferences && !saves_changes) found.preferences_unsaved = true;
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
    tk::tone(600, 3);
    tk::wait_key();
    tk::set_colour("");
    tk::clear_screen();
}

void show_repairs_box(const std::vector<TableRepair>& repairs) {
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
    tk::write_text(13, text_column, all_replaced ? "A NEW TABLE WITH ITS FIRST-RUN VALUES TAKES ITS PLACE."
                                                 : "FIRST-RUN VALUES SERVE UNTIL THE PROGRAM ENDS.");
    wait_on_box();
}

void show_preferences_unsaved() {
    draw_shadowed_box(startup_box, "w/r+", {8, 34, " PREFERENCES "});
    tk::write_text(10, text_column, "SYSTEM.DBF CANNOT BE WRITTEN.");
    tk::write_text(12, text_column, "PREFERENCES CANNOT BE SAVED: CHANGES MADE NOW");
    tk::write_text(13, text_column, "LAST ONLY UNTIL THE PROGRAM ENDS.");
    wait_on_box();
}

}  // namespace

void show_table_repairs(const StartupTables& found) {
    if (!found.repairs.empty()) show_repairs_box(found.repairs);
    if (found.preferences_unsaved) show_preferences_unsaved();
}

}  // namespace frontend
