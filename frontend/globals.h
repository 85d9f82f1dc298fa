#pragma once
// The front end's shared variables, one record handed to every procedure. The
// first thirteen come from the preferences table SYSTEM; switch texts keep their
// leading blank so that command strings are built by plain concatenation.
#include <string>
#include <vector>

#include "frontend/engine_calls.h"

namespace frontend {

struct Globals {
    // From SYSTEM.
    std::string PRINTER;   // printer name for the settings panel
    std::string PDRV;      // " /OD0" .. " /OD5"
    std::string VIDEO;     // adapter name for the card line (never written)
    std::string MODE;      // " /M41"
    std::string RES;       // "640 x 480 "
    std::string SCALE;     // " /SO", " /SB" or " /SS"
    std::string WINDR;     // " /WR639"
    std::string WINDB;     // " /WB479"
    std::string VIDEO2;    // detected adapter: "VGA", "SVGA", ...
    std::string WINDOW;    // "FULL    ", "3/4 SIZE", ... "CUSTOM"
    long TESTIME = 0;      // slide-show interval in counts of 1/11000 s; 0 waits for a key
    std::string BR1;       // " /BR-100" .. " /BR90"
    std::string PRDEST;    // where the printer goes: "" as set up, "FILE", or "CUPS:" + queue

    // Run state.
    std::string COL = "G+/RB+";  // colour of the settings panel
    int CONTINUE = 1;            // 0 ends the program
    int INDEX = 0;               // 0 rebuild the table, 1 ready, 2 repeat the directory prompt
    long REC = 1;                // file-table row the browser returns to
    std::string DRIVE;           // chosen directory, ending in "\"
    std::string QV_RETURN;       // last result string of an engine entry
    std::string PRINTED_TO;      // the file the last print went to, for the panel
    // Tables the user was told cannot be saved: each is named once a run.
    std::vector<std::string> tables_told_unsaved;

    EngineCalls engine;          // the entries every command string goes to
};

}  // namespace frontend
