#pragma once
// Ends of a printed page, shared by the print job and QV_PREJECT.
#include <cstdint>

namespace engine {

// LaserJet page end: a form feed, then "ESC&l1X" when the copy count last
// sent is not 1 (which it then becomes).
void laserjet_page_end();
// PostScript page end: "showpage" and CR LF.
void postscript_page_end();
// The LaserJet copy count last sent to the printer; lives as long as the program.
int16_t& laserjet_copies_sent();

}  // namespace engine
