#pragma once
// The program's spine: the main procedure and IMMAN11, which builds the file
// table on the first run and draws and runs the browser.
#include "frontend/globals.h"

namespace frontend {

// Runs the program in the current directory (drive C:) until Esc: prepares
// the tables, loads the preferences and loops over IMMAN11. Every command
// string goes to `engine`.
void main_procedure(EngineCalls engine = {});

// One round of the main loop: directory and logo on the first run, the table
// load, the browser screen, the browse.
void IMMAN11(Globals& globals);

}  // namespace frontend
