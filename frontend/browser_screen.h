#pragma once
// The browser screen around the file table: frames, title, date, the key
// map's names and labels, and the browser's message boxes.
#include <span>
#include <string>
#include <string_view>

#include "frontend/toolkit/clicks.h"

namespace frontend {

// Everything of the browser screen but the rows and the settings (CURR).
void draw_browser_screen();

// The key map's names and labels as places to click, each acting as its key.
std::span<const toolkit::ClickableKey> key_bar_clicks();

// Today's date as the title line shows it ("12/16/26").
std::string title_date();

// The message boxes; each leaves the colour "W/R+" and the cursor hidden.
void BOX3EEE();  // no files in this directory

// The same boxes for a print that failed: which file, what went wrong in
// words, and the code the print job answered with the printer's own reason.
void print_error_box(std::string_view file, std::string_view code, std::string_view reason);
// The same for Ctrl+F5 on one of the program's own files (by its name without
// the folder), which is not deleted.
void working_file_box(std::string_view file);
// The same for a row whose file has gone since it was listed: nothing is done
// with it.
void file_not_found_box(std::string_view file);

}  // namespace frontend
