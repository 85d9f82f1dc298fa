/*
 * Feeds key scripts to parse_key_script and compares the result with the pairs of character and
 * scan code that a PC BIOS gives for the same keys. One test walks scripts that must parse, the
 * other tokens that must be refused with an error text. Neither test leaves state for the other.
 */
#include "host/key_script.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using machine::Key;

TEST(KeyScript, TokensBecomeBiosPairs) {
    struct Case {
        const char* script;
        std::vector<Key> keys;
    };
    // Keys without a character have 0 in the first place: CTRL+a is {0x01, 0x1E}, while ALT+f is
    // {0, 0x21}.
    const Case cases[] = {
        {"a A 1", {{'a', 0x1E}, {'A', 0x1E}, {'1', 0x02}}},
        {"ESC ENTER tab BKSP", {{0x1B, 0x01}, {0x0D, 0x1C}, {0x09, 0x0F}, {0x08, 0x0E}}},
        {"F1 F10 F12 SHIFT+F1 CTRL+F8 ALT+F10", {{0, 0x3B}, {0, 0x44}, {0, 0x86}, {0, 0x54}, {0, 0x65}, {0, 0x71}}},
        {"UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL",
         {{0, 0x48}, {0, 0x50}, {0, 0x4B}, {0, 0x4D}, {0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53}}},
        {"ALT+O ALT+f alt+x CTRL+F6 CTRL+a SHIFT+b", {{0, 0x18}, {0, 0x21}, {0, 0x2D}, {0, 0x63}, {0x01, 0x1E}, {'B', 0x30}}},
        {"  + \\ SPACE  ", {{'+', 0x0D}, {'\\', 0x2B}, {' ', 0x39}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        auto keys = parse_key_script(c.script, &error);
        ASSERT_TRUE(keys) << error;
        EXPECT_EQ(*keys, c.keys);
    }
}

TEST(KeyScript, UnknownTokensAreRefused) {
    for (const char* script : {"F13", "CTRL+", "HYPER+A", "ESCAPE", "CTRL+F99", "é"}) {
        SCOPED_TRACE(script);
        std::string error;
        EXPECT_FALSE(parse_key_script(script, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace host
