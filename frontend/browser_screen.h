#pragma once
// The browser screen around the file table: frames, title, date, the key
// map's names and labels, and the browser's three message boxes.
#include <string>

namespace frontend {

// Everything of the browser screen but the rows and the settings (CURR).
void draw_browser_screen();

// Today's date as the title line shows it ("12/16/26").
std::string title_date();

// The message boxes; each leaves the colour "W/R+" and the cursor hidden.
void BOX3DDD();  // at the beginning of the file selection
void BOX3CC();   // at the end of the file selection
void BOX3EEE();  // no files in this directory

}  // namespace frontend
