#pragma once
// The commands over the marked files of the file table (the open table):
// view them one after another, print them, or show each and print the
// screen. Each builds its command strings from the preferences and sends them
// to globals.engine; handled files lose their marks, and a job the user
// stops with Esc ends the command with the rest still marked. A file whose
// print failed keeps its mark, and the failure is said in a box.
#include "frontend/globals.h"

namespace frontend {

// F10: view the marked files; a slide show when TESTIME is set, else each
// picture waits for Esc (Alt+O shows it again, Alt+F fits it to the full
// screen, Alt+X shows it size to size; the arrows, Home and End pan a
// picture shown size to size that is larger than its window).
void PRINT1(Globals& globals);
// F8: show and print the marked files, each fitted to the window.
void PRINT2(Globals& globals);
// F8 with " /SS": show and print the marked files stretched to the window.
void PRINT4(Globals& globals);
// Ctrl+F8: show each marked file and print the screen.
void PRINT5(Globals& globals);

}  // namespace frontend
