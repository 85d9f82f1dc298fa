#pragma once
// The text page's attribute bytes as terminal colours: foreground in bits
// 0-3, background in bits 4-7 (bit 7 brightens the background, as the
// monitor's picture shows it, rather than blinking).
#include <cstdint>

namespace host {

enum class ColourSupport {
    none,     // no colours: intensity as bold, a light background as reverse
    eight,    // eight colours: bright foregrounds as bold, backgrounds dark
    sixteen,  // sixteen colours for both
};

// What a terminal with this many colours and colour pairs can show: sixteen
// colours need 256 pairs, eight colours 64 (pair 0 included).
ColourSupport colour_support(int colours, int pairs);

// The terminal's number for a PC text colour (0-15; 8-15 the bright ones,
// which an eight-colour terminal shows as 0-7).
short terminal_colour(int pc_colour, ColourSupport support);

struct TextStyle {
    short pair = 0;
    bool bold = false;
    bool reverse = false;
};

TextStyle text_style(uint8_t attribute, ColourSupport support);

// The colour pairs a terminal is given: 0 up to pair_count() - 1, pair 0
// being black on black.
int pair_count(ColourSupport support);
struct PairColours {
    short foreground = 0;  // terminal colour numbers
    short background = 0;
};
PairColours pair_colours(int pair, ColourSupport support);

}  // namespace host
