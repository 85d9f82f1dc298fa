#pragma once
// F1: a box listing every key of the screen the user is on, in the style of
// the other boxes; any key closes it and the screen under it comes back.
namespace frontend {

// The browser's keys.
void browser_help();
// The keys while a picture waits (drawn on the text screen; the caller shows
// the picture again).
void picture_help();

}  // namespace frontend
