#pragma once
// Pieces of printer output shared by the drivers and the page-end entries:
// numbers as printer languages write them, and the ends of a printed page.
#include <cstdint>

namespace engine {

// A decimal number, '-' first when negative, no leading zeros.
void output_decimal(int32_t value);
// A decimal number left-padded with zeros to `width` digits; longer numbers
// are written with as many digits as they need.
void output_padded(int32_t value, int width);
// numerator / denominator (denominator above 0) in decimals, rounded to
// `places` places, without trailing zeros: "72", "-1.5", "0.2401".
void output_fraction(int64_t numerator, int64_t denominator, int places);

// LaserJet page end: a form feed, then "ESC&l1X" when the copy count last
// sent is not 1 (which it then becomes), and "ESC&l0O" after a landscape page.
void laserjet_page_end();
// PCL colour page end: a form feed.
void pcl_colour_page_end();
// PostScript page end: "showpage" and CR LF, then the trailer of the
// document whose page it ends.
void postscript_page_end();
// The LaserJet copy count last sent to the printer; lives as long as the program.
int16_t& laserjet_copies_sent();
// Whether the page orientation last sent to the LaserJet is landscape.
bool& laserjet_landscape_sent();

}  // namespace engine
