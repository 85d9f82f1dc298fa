#include "frontend/system_table.h"

#include <array>
#include <string>
#include <vector>

#include "frontend/file_table.h"
#include "frontend/print_destination.h"
#include "frontend/toolkit/table.h"

namespace frontend {

namespace tk = toolkit;

namespace {

std::string table_name() { return own_file(machine::dos::own_files::system_table); }

// One character field and the variable it holds, with the first-run value.
// A switch text is loaded without the blanks that pad it to the field's
// width, so that command strings join switches with one blank between them.
struct TextBinding {
    const char* field;
    int width;
    std::string Globals::*variable;
    const char* first_run;
    bool switch_text = false;
    // A field later than the first tables: a table without it is sound, and
    // the field takes its first-run value until it is written.
    bool added_later = false;
};

constexpr std::array<TextBinding, 12> text_fields{{
    {"PRINTER1", 20, &Globals::PRINTER, "HP LASERJET II/III "},
    {"PDRV1", 5, &Globals::PDRV, " /OD0", true},
    // Nine wide, so that the card line ends inside the panel.
    {"VIDEO1", 9, &Globals::VIDEO, "SUPER VGA"},
    {"MODE1", 5, &Globals::MODE, " /M41", true},
    {"RES1", 10, &Globals::RES, "640 x 480 "},
    {"SCALE1", 4, &Globals::SCALE, " /SB", true},
    {"WINDR1", 8, &Globals::WINDR, " /WR639", true},
    {"WINDB1", 7, &Globals::WINDB, " /WB479", true},
    {"VIDEO20", 4, &Globals::VIDEO2, "SVGA"},
    {"WINDOW1", 8, &Globals::WINDOW, "FULL    "},
    {"BR2", 8, &Globals::BR1, " /BR0", true},
    {"PRDEST1", 132, &Globals::PRDEST, "", false, true},  // "CUPS:" and a CUPS name of up to 127
}};

constexpr const char* testime_field = "TESTIME1";
constexpr int testime_width = 7;
constexpr long first_run_testime = 33000;  // three seconds

std::vector<tk::FieldDefinition> field_definitions() {
    std::vector<tk::FieldDefinition> definitions;
    for (const TextBinding& binding : text_fields)
        definitions.push_back({binding.field, tk::FieldType::character, binding.width, 0});
    definitions.push_back({testime_field, tk::FieldType::numeric, testime_width, 0});
    return definitions;
}

bool open_system_row() {
    if (!tk::open_table(table_name())) return false;
    tk::table().go_to(1);
    return true;
}

bool has_field(const tk::Table& table, std::string_view name) { return table.field_width(name) > 0; }

// A table from before a field was added is made anew with every field, its
// row's values kept, so that the new field can be written.
void add_missing_fields() {
    tk::Table& table = tk::table();
    std::vector<std::pair<const TextBinding*, std::string>> kept;
    for (const TextBinding& binding : text_fields)
        if (has_field(table, binding.field)) kept.emplace_back(&binding, table.text(binding.field));
    const double testime = table.number(testime_field);
    if (!create_system_table()) return;
    tk::Table& made = tk::table();
    const tk::SavedTogether together(made);
    for (const auto& [binding, value] : kept) made.replace(binding->field, value);
    made.replace(testime_field, testime);
}

}  // namespace

void load_system(Globals& globals) {
    open_system_row();
    const tk::Table& table = tk::table();
    for (const TextBinding& binding : text_fields) {
        if (binding.added_later && !has_field(table, binding.field)) {
            globals.*binding.variable = binding.first_run;
            continue;
        }
        std::string value = table.text(binding.field);
        if (binding.switch_text || binding.added_later) value.erase(value.find_last_not_of(' ') + 1);
        globals.*binding.variable = value;
    }
    globals.TESTIME = long(table.number(testime_field));
    use_destination(globals.PRDEST);
}

void write_system(const Globals& globals, std::initializer_list<std::string_view> fields) {
    if (!open_system_row()) return;
    for (std::string_view field : fields) {
        if (!has_field(tk::table(), field)) {
            add_missing_fields();
            if (!open_system_row()) return;
            break;
        }
    }
    tk::Table& table = tk::table();
    const tk::SavedTogether together(table);
    for (std::string_view field : fields) {
        if (field == testime_field) {
            table.replace(field, double(globals.TESTIME));
            continue;
        }
        for (const TextBinding& binding : text_fields)
            if (field == binding.field) table.replace(field, globals.*binding.variable);
    }
}

bool create_system_table() {
    const std::vector<tk::FieldDefinition> definitions = field_definitions();
    if (!tk::create_table(table_name(), definitions)) return false;
    tk::Table& table = tk::table();
    const tk::SavedTogether together(table);
    table.append_blank();
    for (const TextBinding& binding : text_fields) table.replace(binding.field, binding.first_run);
    table.replace(testime_field, double(first_run_testime));
    return true;
}

bool is_system_table_sound() {
    const tk::Table& table = tk::table();
    if (!table.is_open() || table.record_count() < 1) return false;
    const std::vector<tk::FieldDefinition> present = table.fields();
    for (const tk::FieldDefinition& wanted : field_definitions()) {
        bool added_later = false;
        for (const TextBinding& binding : text_fields)
            if (binding.added_later && wanted.name == binding.field) added_later = true;
        if (added_later) continue;
        bool found = false;
        for (const tk::FieldDefinition& field : present)
            if (field.name == wanted.name && field.type == wanted.type) found = true;
        if (!found) return false;
    }
    return true;
}

}  // namespace frontend
