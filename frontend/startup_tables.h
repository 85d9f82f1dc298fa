#pragma once
// Before the main procedure opens its tables: a missing SYSTEM.DBF or
// DATABASE.DBF is created with its fields (SYSTEM with the first-run row); a
// damaged one is kept under a backup name and replaced the same way, and the
// user is told so once.
#include <string>
#include <vector>

namespace frontend {

struct TableRepair {
    std::string table;   // "SYSTEM.DBF"
    std::string backup;  // "SYSTEM.BAK"; empty when no copy could be kept
};

// Creates missing tables silently and repairs damaged ones; what was repaired.
std::vector<TableRepair> prepare_tables();

// One message box naming every repaired table and its backup; waits for a key.
void show_table_repairs(const std::vector<TableRepair>& repairs);

}  // namespace frontend
