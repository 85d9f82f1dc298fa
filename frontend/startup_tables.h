#pragma once
// Before the main procedure opens its tables: a missing SYSTEM.DBF or
// DATABASE.DBF is created with its fields (SYSTEM with the first-run row); a
// damaged one is kept under a backup name and replaced the same way, and the
// user is told so once. A table that takes no writes is never replaced nor
// backed up: a sound one is read as it is, a damaged one stays as it is while
// first-run values serve the run from memory; a SYSTEM whose changes cannot
// be saved is said once.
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
    bool preferences_unsaved = false;  // SYSTEM takes no writes: changes last for this run only
};

// Creates missing tables silently and repairs damaged ones; what was found.
StartupTables prepare_tables();

// One message box naming every repaired table and its backup, then one
// saying that preferences cannot be saved; each waits for a key.
void show_table_repairs(const StartupTables& found);

}  // namespace frontend
