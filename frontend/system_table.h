#pragma once
// The preferences table SYSTEM: its fields, the first-run row, loading its
// one row into the globals and writing single fields back.
#include <initializer_list>
#include <string_view>

#include "frontend/globals.h"

namespace frontend {

// Copies the fields of SYSTEM's row into the thirteen preference variables;
// the printer destination chosen there takes effect.
// Leaves SYSTEM as the open table.
void load_system(Globals& globals);

// Writes the named fields ("PRINTER1", "TESTIME1", ...) from the globals into
// SYSTEM's row. Opens SYSTEM, which closes the file table.
void write_system(const Globals& globals, std::initializer_list<std::string_view> fields);

// Creates SYSTEM with its fields and the first-run row.
bool create_system_table();

// True when the open table has SYSTEM's fields and at least one row.
bool is_system_table_sound();

}  // namespace frontend
