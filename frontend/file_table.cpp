#include "frontend/file_table.h"

#include <array>
#include <vector>

#include "frontend/message_box.h"
#include "frontend/toolkit/files.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/listing.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "machine/machine.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// The fields and the listing columns they are cut from.
const std::array<tk::ColumnCut, 4> listing_columns{{
    {"FILES", 1, 8},
    {"EXT", 10, 3},
    {"MARKED", 13, 1},
    {"DEL", 14, 1},
}};

std::string trim_right(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Blank lines and header or summary lines have no name in the first column;
// "<" stands where a listing names a directory.
bool describes_no_file(const tk::Table& table) {
    const std::string files = table.text("FILES");
    return files.empty() || files.front() == ' ' || table.text("DEL") == "<";
}

// Long enough to read "DELETING FILE - " and the name: a second of clock ticks.
constexpr uint32_t deleting_message_ticks = 18;

}  // namespace

std::string own_file(std::string_view name) {
    const machine::dos::DosFiles& dos = machine::pc().dos;
    return machine::dos::own_file_location(dos.own_file_places(), dos.drives(), name);
}

std::string file_table_name() { return own_file(machine::dos::own_files::file_table); }

bool create_file_table() {
    std::vector<tk::FieldDefinition> definitions;
    for (const tk::ColumnCut& cut : listing_columns)
        definitions.push_back({cut.field, tk::FieldType::character, cut.width, 0});
    return tk::create_table(file_table_name(), definitions);
}

bool is_file_table_sound() {
    const tk::Table& table = tk::table();
    if (!table.is_open()) return false;
    const std::vector<tk::FieldDefinition> present = table.fields();
    for (const tk::ColumnCut& cut : listing_columns) {
        bool found = false;
        for (const tk::FieldDefinition& field : present)
            if (field.name == cut.field && field.type == tk::FieldType::character) found = true;
        if (!found) return false;
    }
    return true;
}

int load_file_table() {
    tk::open_table(file_table_name());
    tk::Table& table = tk::table();
    // The old table stays on the disk until the new one is complete.
    const tk::SavedTogether together(table);
    table.zap();
    table.append_from_text(own_file(machine::dos::own_files::listing), listing_columns);
    for (int record = 1; record <= table.record_count(); ++record) {
        table.go_to(record);
        if (describes_no_file(table)) table.mark_deleted();
    }
    table.pack();
    table.go_top();
    return int(table.visible_records().size());
}

void set_all_marks(bool marked) {
    tk::Table& table = tk::table();
    const int record = table.record_number();
    table.replace_all("MARKED", marked ? "*" : " ");
    table.go_to(record);
}

void toggle_mark() {
    tk::Table& table = tk::table();
    if (table.at_end()) return;
    table.replace("MARKED", table.text("MARKED") == "*" ? " " : "*");
}

std::string current_file_name(const Globals& globals) {
    const tk::Table& table = tk::table();
    // A file without extension is named without the blanks of its empty EXT.
    return trim_right(globals.DRIVE) + trim_right(table.text("FILES")) + "." + trim_right(table.text("EXT"));
}

std::string current_picture_name() {
    const tk::Table& table = tk::table();
    return row_picture_name(table.text("FILES"), table.text("EXT"));
}

std::string row_picture_name(const std::string& files, const std::string& ext) {
    const std::string extension = trim_right(ext);
    const std::string name = trim_right(files);
    return extension.empty() ? name : name + "." + extension;
}

bool is_current_file_present(const Globals& globals) {
    return !tk::table().at_end() && tk::is_listed_file_present(current_file_name(globals));
}

bool is_working_file(const Globals& globals) {
    if (tk::table().at_end()) return false;
    return machine::dos::is_own_file(machine::pc().dos.own_file_places(), machine::pc().dos.drives(),
                                     current_file_name(globals));
}

void delete_current_file(const Globals& globals) {
    tk::Table& table = tk::table();
    if (table.at_end()) return;  // an empty table names no file
    const std::string file1 = current_file_name(globals);
    tk::blank_rect(23, 1, 23, 78);
    // A long path loses its start, so that it ends at the panel's frame on
    // column 79 with the file's name.
    const std::string deleting = "DELETING FILE - ";
    tk::write_text(14, 43, deleting + fit_tail(file1, 79 - 43 - int(deleting.size())));
    // A file that stays where it was keeps its row.
    if (tk::move_to_trash(file1))
        table.mark_deleted();
    else
        tk::error_tone();
    tk::delay_ticks(deleting_message_ticks);
}

}  // namespace frontend
