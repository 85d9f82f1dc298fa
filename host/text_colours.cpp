/*
 * Translates PC attribute bytes into a colour pair number plus bold and reverse flags, according
 * to what the terminal supports. Pairs are numbered foreground times background count plus
 * background; `text_style` builds that number and `pair_colours` takes it apart, so the two must
 * change together.
 */
#include "host/text_colours.h"

#include <array>

namespace host {
namespace {

// The PC orders its colours blue-green-red, the terminal red-green-blue.
constexpr std::array<short, 8> pc_to_terminal{0, 4, 2, 6, 1, 5, 3, 7};

// PC colours per pair: sixteen backgrounds a foreground, or eight.
int backgrounds(ColourSupport support) { return support == ColourSupport::sixteen ? 16 : 8; }

}  // namespace

ColourSupport colour_support(int colours, int pairs) {
    // Both limits must hold: 256 colours with only 64 pairs still gives eight.
    if (colours >= 16 && pairs >= 256) return ColourSupport::sixteen;
    if (colours >= 8 && pairs >= 64) return ColourSupport::eight;
    return ColourSupport::none;
}

short terminal_colour(int pc_colour, ColourSupport support) {
    short base = pc_to_terminal[pc_colour & 7];
    // PC colour 9 becomes 4 + 8 = 12 with sixteen colours, but plain 4 with eight.
    if (support == ColourSupport::sixteen && (pc_colour & 8)) return static_cast<short>(base + 8);
    return base;
}

TextStyle text_style(uint8_t attribute, ColourSupport support) {
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    TextStyle style;
    switch (support) {
        case ColourSupport::sixteen:
            // Attribute 0x1E has foreground 14 and background 1, so pair 14 * 16 + 1 = 225; with
            // eight colours it is 6 * 8 + 1 = 49, in bold.
            style.pair = static_cast<short>(foreground * 16 + background);
            break;
        case ColourSupport::eight:
            style.pair = static_cast<short>((foreground & 7) * 8 + (background & 7));
            style.bold = (foreground & 8) != 0;
            break;
        case ColourSupport::none:
            // Here 0x70 is reversed, as 0 < 7, while 0x1F is only bold.
            style.bold = (foreground & 8) != 0;
            // Dark text on a light ground, as in a menu bar.
            style.reverse = (background & 7) != 0 && (foreground & 7) < (background & 7);
            break;
    }
    return style;
}

int pair_count(ColourSupport support) {
    switch (support) {
        case ColourSupport::sixteen: return 16 * 16;
        case ColourSupport::eight: return 8 * 8;
        case ColourSupport::none: break;
    }
    return 0;
}

PairColours pair_colours(int pair, ColourSupport support) {
    int per_foreground = backgrounds(support);
    return PairColours{terminal_colour(pair / per_foreground, support),
                       terminal_colour(pair % per_foreground, support)};
}

}  // namespace host
