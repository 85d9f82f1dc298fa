#pragma once
// Colour strings as the front end writes them: "W+/RB+" is bright white on
// bright magenta. Letters N B G BG R RB GR W (either case), "+" for the bright
// variant, foreground and background split by "/". An optional second pair
// after a comma ("W/B,N/W") is the highlight colour of menus, fields and the
// browser; without it the highlight is the standard pair swapped.
#include <cstdint>
#include <string_view>

namespace frontend::toolkit {

// Light grey on black, what the screen shows before any colour is set.
constexpr uint8_t default_attribute = 0x07;

struct ColourPair {
    uint8_t standard = default_attribute;  // text attribute: background << 4 | foreground
    uint8_t highlight = 0x70;
};

// The attributes a colour string names. "" gives the default colours; a part
// that is no colour leaves that half at its default.
ColourPair parse_colour(std::string_view colour);

// Shorthand for parse_colour(colour).standard.
uint8_t colour_attribute(std::string_view colour);

}  // namespace frontend::toolkit
