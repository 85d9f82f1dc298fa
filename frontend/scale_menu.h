#pragma once
// The scaling preferences menu SCALE with its window size menu BOXSIZE, the
// custom window forms and their two message boxes.
#include "frontend/globals.h"
#include "frontend/preference_rules.h"

namespace frontend {

void SCALE(Globals& globals);
void BOXSIZE(Globals& globals);

// The custom window form for a mode's limit (CUSTSIZ1 640 x 400, CUSTSIZE
// 640 x 480, CUSTSIZ3 1024 x 768): asks until the size is accepted (true),
// or Esc leaves the window as it was (false).
bool custom_window_form(Globals& globals, WindowLimit limit);

void BOX1A();
void BOXSIZE1();
void BOX3RED();                     // only on SVGA; the caller waits
void BOXRED1(const Globals& globals);  // the custom window is too big; waits itself

}  // namespace frontend
