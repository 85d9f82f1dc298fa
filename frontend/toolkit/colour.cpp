/*
 * Turns colour strings into text attributes, one byte for the standard pair and one for the
 * highlight. parse_colour() splits at the comma, parse_pair() at the slash, and parse_one() reads
 * the letters of one half. A half that is no colour falls back to the matching half of a given
 * attribute, so parsing always yields a usable pair.
 */
#include "frontend/toolkit/colour.h"

#include <optional>

namespace frontend::toolkit {
namespace {

constexpr uint8_t blue = 1, green = 2, red = 4, bright = 8;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// One colour of the notation ("RB+", "n+", "W*"); nothing when it is none.
std::optional<uint8_t> parse_one(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    // "N" adds no bit and gives 0, which is a colour; only blank text or an unknown character
    // gives nothing. "RB+" gives 4 | 1 | 8 = 13.
    uint8_t colour = 0;
    for (char c : text) {
        switch (c) {
            case 'N': case 'n': break;
            case 'B': case 'b': colour |= blue; break;
            case 'G': case 'g': colour |= green; break;
            case 'R': case 'r': colour |= red; break;
            case 'W': case 'w': colour |= blue | green | red; break;
            // "*" (blink) shows as the bright variant: the page has no blinking.
            case '+': case '*': colour |= bright; break;
            default: return std::nullopt;
        }
    }
    return colour;
}

// "fore/back" into an attribute; nothing when neither half is a colour.
std::optional<uint8_t> parse_pair(std::string_view text, uint8_t fallback) {
    std::size_t slash = text.find('/');
    std::optional<uint8_t> fore = parse_one(text.substr(0, slash));
    std::optional<uint8_t> back;
    if (slash != std::string_view::npos) back = parse_one(text.substr(slash + 1));
    if (!fore && !back) return std::nullopt;
    // The missing half comes from the fallback: "/B" over 0x07 keeps foreground 7 and gives 0x17.
    uint8_t fore_value = fore.value_or(fallback & 0x0F);
    uint8_t back_value = back.value_or(fallback >> 4);
    return static_cast<uint8_t>(back_value << 4 | fore_value);
}

uint8_t swapped(uint8_t attribute) { return static_cast<uint8_t>((attribute << 4) | (attribute >> 4)); }

}  // namespace

ColourPair parse_colour(std::string_view colour) {
    ColourPair pair;
    std::size_t comma = colour.find(',');
    pair.standard = parse_pair(colour.substr(0, comma), default_attribute).value_or(default_attribute);
    // Must be set before the second pair is read, since it is that pair's fallback: "W/B,R" has
    // standard 0x17, swapped 0x71, and so highlight 0x74.
    pair.highlight = swapped(pair.standard);
    if (comma != std::string_view::npos) {
        if (auto highlight = parse_pair(colour.substr(comma + 1), pair.highlight)) pair.highlight = *highlight;
    }
    return pair;
}

uint8_t colour_attribute(std::string_view colour) { return parse_colour(colour).standard; }

}  // namespace frontend::toolkit
