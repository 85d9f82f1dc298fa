#pragma once
// What the panel tells of the highlighted file below the print lines: its
// name on the host (the long name behind a DOS alias), its size and its time;
// and the size the DEL column shows for a file too big for its listing digits.
#include <cstdint>
#include <string>

#include "frontend/globals.h"

namespace frontend {

// Rows 18 to 20 at column 43, as wide as the print lines, in the colour COL:
// the current row's host name over two rows (cut in its middle with "..."
// when longer), then its size in bytes and its date and time. Blank for an
// empty table.
void file_details(const Globals& globals);

// The DEL column of a table row: the field as the listing left it, but for
// a file of 10 MB and more (whose size the listing's column 14 cuts to its
// first digit) the size in M, G or T units, right-aligned in the column.
std::string del_column_text(int record);

// A size in whole units of 1024 to the power, at most four digits and the
// unit's letter ("12M", "9999M", "10G").
std::string short_size(uint64_t bytes);

}  // namespace frontend
