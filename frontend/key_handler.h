#pragma once
// The browse over the file table and its key handler DB_UDF88.
#include "frontend/globals.h"

namespace frontend {

// Called by the browser after every key with its status and the current
// column; answers 0 to end the browse, 1 to go on, 2 to re-read the rows.
int DB_UDF88(Globals& globals, int status, int column);

// Draws the scroll bar in column 39 for the current row of the file table.
void draw_scroll_bar();

// Browses the file table in rows 2-20, columns 3-39 until DB_UDF88 ends it.
void browse_file_table(Globals& globals);

}  // namespace frontend
