#include "frontend/startup_tables.h"

#include <array>
#include <cstdio>
#include <optional>

#include "frontend/file_table.h"
#include "frontend/message_box.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/files.h"
#include "frontend/toolkit/keys.h"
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
};

constexpr std::array<TableKind, 2> tables{{
    {"SYSTEM", is_system_table_sound, create_system_table},
    {"DATABASE", is_file_table_sound, create_file_table},
}};

// Copies a file through the DOS layer; false when any step fails.
bool copy_file(const std::string& from, const std::string& to) {
    machine::dos::DosFiles& dos = machine::pc().dos;
    machine::dos::DosError error{};
    const uint16_t in = dos.open(from, 0, &error);
    if (error != machine::dos::DosError::none) return false;
    const uint16_t out = dos.create(to, 0, &error);
    if (error != machine::dos::DosError::none) {
        dos.close(in, &error);
        return false;
    }
    bool ok = true;
    std::array<uint8_t, 4096> buffer{};
    for (;;) {
        machine::dos::DosError step{};
        const std::size_t got = dos.read(in, buffer, &step);
        if (step != machine::dos::DosError::none) ok = false;
        if (!ok || got == 0) break;
        if (dos.write(out, std::span<const uint8_t>(buffer.data(), got), &step) != got) ok = false;
    }
    dos.close(in, &error);
    dos.close(out, &error);
    return ok;
}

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

}  // namespace

std::vector<TableRepair> prepare_tables() {
    std::vector<TableRepair> repairs;
    for (const TableKind& kind : tables) {
        const std::string file = tk::table_file_name(kind.name);
        if (!tk::file_exists(file)) {
            kind.create();
            continue;
        }
        const bool sound = tk::open_table(kind.name) && kind.is_sound();
        tk::close_table();
        if (sound) continue;
        TableRepair repair{file, ""};
        if (auto backup = free_backup_name(kind.name); backup && copy_file(file, *backup)) repair.backup = *backup;
        kind.create();
        repairs.push_back(repair);
    }
    tk::close_table();
    return repairs;
}

void show_table_repairs(const std::vector<TableRepair>& repairs) {
    if (repairs.empty()) return;
    const BoxFrame frame{8, 10, 16, 70};
    draw_shadowed_box(frame, "w/r+", {8, 33, " TABLE ERROR "});
    int row = 10;
    for (const TableRepair& repair : repairs) {
        const std::string kept = repair.backup.empty() ? " (NO COPY KEPT)" : ", KEPT AS " + repair.backup;
        tk::write_text(row++, 13, repair.table + " WAS DAMAGED" + kept);
    }
    tk::write_text(13, 13, "A NEW TABLE WITH ITS FIRST-RUN VALUES TAKES ITS PLACE.");
    tk::write_text(frame.bottom, 30, press_any_key);
    tk::show_cursor(false);
    tk::tone(600, 3);
    tk::wait_key();
    tk::set_colour("");
    tk::clear_screen();
}

}  // namespace frontend
