#pragma once
// The program's spine: the main procedure and IMMAN11, which builds the file
// table on the first run and draws and runs the browser.
#include <string>
#include <vector>

#include "frontend/globals.h"

namespace frontend {

// What the program was started on. Empty: the folder prompt chooses.
struct StartRequest {
    // `pixmate FOLDER` or `pixmate FILE...`: drive C:'s folder is the
    // directory, without the folder prompt.
    bool folder_named = false;
    // `pixmate FILE...`: the host names, in that folder, of the pictures
    // shown at once, one after another as F10 shows marked files.
    std::vector<std::string> pictures;
};

// Runs the program on drive C: until Esc: prepares the tables, loads the
// preferences and loops over IMMAN11; at the end this run's file list goes.
// Every command string goes to `engine`.
void main_procedure(EngineCalls engine = {}, StartRequest start = {});

// One round of the main loop: directory and logo on the first run, the table
// load, the browser screen, the browse.
void IMMAN11(Globals& globals, const StartRequest& start = {});

}  // namespace frontend
