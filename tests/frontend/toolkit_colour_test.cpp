/*
 * Checks how colour strings become text attributes, background in the high four bits and
 * foreground in the low four, and how the highlight is derived.
 */
#include <gtest/gtest.h>

#include "frontend/toolkit/colour.h"

namespace frontend::toolkit {
namespace {

struct ColourCase {
    const char* colour;
    uint8_t standard;
};

TEST(ToolkitColour, ColourStringsGiveTextAttributes) {
    // In W+/RB+, W is 7 and the plus adds 8, giving F; RB+ gives D, hence 0xDF. Unknown letters
    // give 0x07.
    const ColourCase cases[] = {
        {"", 0x07},        {"W+/RB+", 0xDF}, {"w/rb+", 0xD7},  {"G+/RB+", 0xDA}, {"rg+/rb+", 0xDE},
        {"n+", 0x08},      {"W/R+", 0xC7},   {"w/BG+", 0xB7},  {"W+/B", 0x1F},   {"W+/N+", 0x8F},
        {"GR/BG", 0x36},   {"BR/N", 0x05},   {"N/W", 0x70},    {"W+", 0x0F},     {"/B", 0x17},
        {" W / B ", 0x17}, {"W*/B", 0x1F},   {"x/y", 0x07},    {"W/q", 0x07},    {"/", 0x07},
    };
    for (const ColourCase& c : cases) {
        EXPECT_EQ(colour_attribute(c.colour), c.standard) << "\"" << c.colour << "\"";
    }
}

TEST(ToolkitColour, HighlightIsTheSecondPairOrTheFirstSwapped) {
    EXPECT_EQ(parse_colour("W+/RB+").highlight, 0xFD);
    EXPECT_EQ(parse_colour("").highlight, 0x70);
    ColourPair both = parse_colour("W/B,N/W");
    EXPECT_EQ(both.standard, 0x17);
    EXPECT_EQ(both.highlight, 0x70);
    // An unreadable second pair counts as none, so 0x17 is swapped to 0x71.
    EXPECT_EQ(parse_colour("W/B,junk").highlight, 0x71);
}

}  // namespace
}  // namespace frontend::toolkit
