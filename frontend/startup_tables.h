#pragma once
// Before the main procedure opens its tables (in the program's home,
// machine::dos::OwnFilePlaces): a missing SYSTEM.DBF or
// DATABASE.DBF is created with its fields (SYSTEM with the first-run row); a
// damaged one is kept under a backup name and replaced the same way, and the
// user is told so once. A table that takes no writes is never replaced nor
// backed up: a sound one is read as it is, a damaged one stays as it is while
// first-run values serve the run from memory. A table whose changes cannot be
// saved (a read-only file or folder, a full disk, a file size limit) lives in
// memory for the run, and the user is told once: at the start, or in the
// browser when the disk refuses it later.
#include <string>
#include <vector>

namespace frontend {

struct TableRepair {
    std::string table;     // "SYSTEM.DBF"
    std::string backup;    // "SYSTEM.BAK"; empty when no copy was kept
    bool replaced = true;  // false: the damaged file cannot be replaced and stays as it is
};

struct StartupTables {
    std::vector<TableRepair> repairs;
    std::vector<std::string> unsaved;  // "SYSTEM.DBF": takes no writes, changes last for this run only
};

// Makes the program's home as needed (the preferences folder, this run's own
// folder), removes what killed runs left there, creates missing tables
// silently and repairs damaged ones; what was found.
StartupTables prepare_tables();

// One message box naming every repaired table and its backup, then the one
// naming the tables that cannot be saved; each waits for a key. Returns the
// tables told of as living in memory (for tell_unsaved_tables).
std::vector<std::string> show_table_repairs(const StartupTables& found);

// The notice for the tables held in memory since the disk refused them that
// `told` does not name yet; the screen comes back as it was. False (and
// nothing shown) when there are none; `told` gains the tables named.
bool tell_unsaved_tables(std::vector<std::string>& told);

}  // namespace frontend
