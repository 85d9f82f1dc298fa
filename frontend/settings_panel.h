#pragma once
// The right-hand side of the browser screen: the frames of the title and of
// the settings panel, and CURR, which writes the preferences into the panel.
#include "frontend/globals.h"

namespace frontend {

// The title box (rows 1-3) and panel box (rows 4-21) at columns 42-79 with the
// separator on row 13, in the current colour.
void draw_panel_frames();

// Writes the settings at column 43, rows 5 to 12, in the colour COL.
void CURR(const Globals& globals);

// Below the separator, rows 15 to 17: where prints go, the paper, and the
// file the last print went to.
void print_lines(const Globals& globals);

}  // namespace frontend
