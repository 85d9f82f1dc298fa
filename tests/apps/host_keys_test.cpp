// Keys as a person types them into the SDL window or the terminal, and the
// keyboard BIOS pairs the program reads.
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl_keys.h"
#include "host/term_keys.h"
#include "host/typed_char.h"

namespace {

using machine::Key;

// Writes each pair as character:scan in hex, so Esc reads "1B:01 ". Comparing these strings checks
// both bytes, the order and the number of keys at once, and a failure prints readable pairs.
std::string show(const std::vector<Key>& keys) {
    std::string out;
    char buffer[16];
    for (Key key : keys) {
        std::snprintf(buffer, sizeof buffer, "%02X:%02X ", key.ascii, key.scan);
        out += buffer;
    }
    return out;
}

// One key press with its modifier state; an empty expected means the press gives no BIOS pair.
struct SdlCase {
    SDL_Keycode key;
    uint16_t mod;
    std::optional<Key> expected;
};

// A modifier can change the scan code as well as the character: F1 is 00:3B alone, 00:5E with Ctrl
// and 00:68 with Alt. The cases without a pair matter as much, since a printable key that gave one
// here would be typed twice, once as a press and once as text.
TEST(SdlKeys, KeyPressesBecomeBiosPairs) {
    const std::vector<SdlCase> cases = {
        {SDLK_ESCAPE, KMOD_NONE, Key{0x1B, 0x01}},
        {SDLK_RETURN, KMOD_NONE, Key{0x0D, 0x1C}},
        {SDLK_KP_ENTER, KMOD_NONE, Key{0x0D, 0x1C}},
        {SDLK_RETURN, KMOD_LCTRL, Key{0x0A, 0x1C}},
        {SDLK_TAB, KMOD_LSHIFT, Key{0x00, 0x0F}},
        {SDLK_BACKSPACE, KMOD_NONE, Key{0x08, 0x0E}},
        {SDLK_UP, KMOD_NONE, Key{0x00, 0x48}},
        {SDLK_LEFT, KMOD_RCTRL, Key{0x00, 0x73}},
        {SDLK_HOME, KMOD_NONE, Key{0x00, 0x47}},
        {SDLK_END, KMOD_LALT, Key{0x00, 0x9F}},
        {SDLK_PAGEDOWN, KMOD_NONE, Key{0x00, 0x51}},
        {SDLK_DELETE, KMOD_NONE, Key{0x00, 0x53}},
        {SDLK_F1, KMOD_NONE, Key{0x00, 0x3B}},
        {SDLK_F8, KMOD_LCTRL, Key{0x00, 0x65}},
        {SDLK_F10, KMOD_LSHIFT, Key{0x00, 0x5D}},
        {SDLK_F10, KMOD_RALT, Key{0x00, 0x71}},
        {SDLK_F12, KMOD_NONE, Key{0x00, 0x86}},
        // Alt before Ctrl before Shift, as the BIOS decides.
        {SDLK_F1, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT, Key{0x00, 0x68}},
        {SDLK_F1, KMOD_LCTRL | KMOD_LSHIFT, Key{0x00, 0x5E}},
        // Letters and digits with Ctrl or Alt; whatever the Shift.
        {SDLK_a, KMOD_LCTRL, Key{0x01, 0x1E}},
        {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Key{0x1A, 0x2C}},
        {SDLK_x, KMOD_LALT, Key{0x00, 0x2D}},
        {SDLK_1, KMOD_LALT, Key{0x00, 0x78}},
        // Printable keys alone or with Shift come through text input.
        {SDLK_a, KMOD_NONE, std::nullopt},
        {SDLK_a, KMOD_LSHIFT, std::nullopt},
        {SDLK_SPACE, KMOD_NONE, std::nullopt},
        // AltGr types characters; it is no Alt.
        {SDLK_q, KMOD_RALT | KMOD_MODE, std::nullopt},
        // The numeric pad: second meanings with Num Lock off, digits (text) with it on.
        {SDLK_KP_8, KMOD_NONE, Key{0x00, 0x48}},
        {SDLK_KP_0, KMOD_NONE, Key{0x00, 0x52}},
        {SDLK_KP_8, KMOD_NUM, std::nullopt},
        {SDLK_KP_5, KMOD_NONE, std::nullopt},
        // Keys the BIOS has no pair for.
        {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {SDLK_CAPSLOCK, KMOD_NONE, std::nullopt},
        {SDLK_QUOTE, KMOD_LCTRL, std::nullopt},
    };
    for (const SdlCase& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " mod " + std::to_string(c.mod));
        auto key = host::sdl_key_to_bios(c.key, c.mod);
        // Stops the test on a mismatch, so that below a key that is present guarantees an expected
        // pair to dereference.
        ASSERT_EQ(key.has_value(), c.expected.has_value());
        if (key) {
            EXPECT_EQ(show({*key}), show({*c.expected}));
        }
    }
}

// The other half of the rule that one key gives one input. Alt+X already gives 00:2D as a key
// press, so its text must be refused; AltGr gives no pair as a press, so its text must be accepted
// although the right Alt bit is set.
TEST(SdlKeys, TextIsTakenUnlessCtrlOrAltIsHeld) {
    EXPECT_TRUE(host::sdl_takes_text(KMOD_NONE));
    EXPECT_TRUE(host::sdl_takes_text(KMOD_LSHIFT | KMOD_CAPS));
    EXPECT_TRUE(host::sdl_takes_text(KMOD_RALT | KMOD_MODE));
    EXPECT_FALSE(host::sdl_takes_text(KMOD_LCTRL));
    EXPECT_FALSE(host::sdl_takes_text(KMOD_LALT));
}

// F11 counts whatever modifiers are held here, but Enter needs a real Alt. Enter with AltGr
// (KMOD_RALT with KMOD_MODE) stays with the program, as do plain Enter and Ctrl+Enter, which have
// BIOS pairs of their own.
TEST(SdlKeys, F11AndAltEnterAreTheWindowsOwn) {
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        bool window;
    };
    for (const Case& c : {Case{SDLK_F11, KMOD_NONE, true}, Case{SDLK_F11, KMOD_LCTRL | KMOD_LSHIFT, true},
                          Case{SDLK_RETURN, KMOD_LALT, true}, Case{SDLK_KP_ENTER, KMOD_RALT, true},
                          Case{SDLK_RETURN, KMOD_NONE, false}, Case{SDLK_RETURN, KMOD_LCTRL, false},
                          Case{SDLK_RETURN, KMOD_RALT | KMOD_MODE, false}, Case{SDLK_F10, KMOD_NONE, false},
                          Case{SDLK_F12, KMOD_LALT, false}}) {
        SCOPED_TRACE(std::to_string(c.key) + " mod " + std::to_string(c.mod));
        EXPECT_EQ(host::sdl_full_screen_key(c.key, c.mod), c.window);
    }
}

// Upper and lower case share the scan code of their key, so 'a' and 'A' both carry 1E. A character
// found only in the upper half of code page 437 has scan code 0, as é does with 82:00. Control
// characters and characters outside the code page, such as €, give no key.
TEST(TypedCharacters, AsciiWithScanCodesOthersInCodePage437) {
    struct Case {
        char32_t c;
        std::optional<Key> expected;
    };
    const std::vector<Case> cases = {
        {U'a', Key{'a', 0x1E}}, {U'A', Key{'A', 0x1E}}, {U' ', Key{' ', 0x39}}, {U'~', Key{'~', 0x29}},
        {U'é', Key{0x82, 0}},   {U'½', Key{0xAB, 0}},   {U'█', Key{0xDB, 0}},   {U'\u00A0', Key{0xFF, 0}},
        {U'\r', std::nullopt},  {U'\x7f', std::nullopt}, {U'€', std::nullopt},  {U'😀', std::nullopt},
    };
    for (const Case& c : cases) {
        // Traces the code point as a number, so é shows as 233.
        SCOPED_TRACE(static_cast<uint32_t>(c.c));
        auto key = host::typed_char_key(c.c);
        ASSERT_EQ(key.has_value(), c.expected.has_value());
        if (key) {
            EXPECT_EQ(show({*key}), show({*c.expected}));
        }
    }
}

// A malformed lead byte costs one U+FFFD and only itself; decoding resumes at the very next byte.
// So "\xC3(" keeps its bracket, and the overlong E0 80 AF gives three replacements, because the
// two continuation bytes left over are each malformed on their own.
TEST(TypedCharacters, Utf8DecodingReplacesWhatIsMalformed) {
    struct Case {
        std::string text;
        std::u32string expected;
    };
    const std::vector<Case> cases = {
        {"ab", U"ab"},
        {"\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80", U"é█😀"},
        {"\xC3", U"\uFFFD"},                     // cut short
        {"\xC3(", U"\uFFFD("},                   // bad continuation
        {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong lead
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xFF", U"\uFFFD"},
    };
    for (const Case& c : cases) {
        // Prints the bytes escaped, since several of these texts are not valid UTF-8.
        SCOPED_TRACE(::testing::PrintToString(c.text));
        auto decoded = host::decode_utf8(c.text);
        EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), c.expected);
    }
}

// Terminal input: bytes as a terminal sends them, fed as characters.
std::vector<Key> decode_bytes(std::string_view bytes) {
    // A fresh decoder for each text keeps a half-read sequence from reaching the next case. The
    // cast keeps a high byte such as 0x80 from turning negative where char is signed. The flush
    // stands for the end of input: without it a lone Esc would stay held, waiting for the rest of
    // a sequence.
    host::TermKeyDecoder decoder;
    for (char c : bytes) decoder.character(static_cast<unsigned char>(c));
    decoder.flush();
    return decoder.take_keys();
}

struct TermCase {
    std::string bytes;
    std::vector<Key> expected;
};

// Different byte forms of a key must end in the same pair: Home arrives as ESC [ H, ESC O H, ESC [
// 1 ~ or ESC [ 7 ~ and is 00:47 each time. After a semicolon comes the modifier, so ESC [ 1 ; 5 C
// is Ctrl+Right, 00:74. Esc before a character means Alt where such a pair exists, as with x;
// before '!' it falls back to two keys.
TEST(TermKeys, SequencesAndCharactersBecomeBiosPairs) {
    const Key esc{0x1B, 0x01};
    // Two spellings here are deliberate. The literal for Esc followed by 1 is split, because a hex
    // escape would take the digit as part of itself. The NUL case is built with a length, because
    // a std::string made from a literal ends at the first NUL.
    const std::vector<TermCase> cases = {
        {"a", {{'a', 0x1E}}},
        {"A1", {{'A', 0x1E}, {'1', 0x02}}},
        {"\r", {{0x0D, 0x1C}}},
        {"\n", {{0x0A, 0x1C}}},
        {"\t", {{0x09, 0x0F}}},
        {"\x7f", {{0x08, 0x0E}}},
        {"\x08", {{0x08, 0x0E}}},
        {"\x01", {{0x01, 0x1E}}},
        {"\x1a", {{0x1A, 0x2C}}},
        {std::string(1, '\0'), {{0x00, 0x03}}},
        {"\x1f", {{0x1F, 0x0C}}},
        // Esc alone, and Esc twice.
        {"\x1b", {esc}},
        {"\x1b\x1b", {esc, esc}},
        // Alt as an Esc prefix.
        {"\x1bx", {{0x00, 0x2D}}},
        {"\x1bX", {{0x00, 0x2D}}},
        {"\x1b" "1", {{0x00, 0x78}}},
        {"\x1b\r", {{0x00, 0x1C}}},
        {"\x1b\x7f", {{0x00, 0x0E}}},
        {"\x1b!", {esc, {'!', 0x02}}},
        // Cursor keys, normal and application mode, and with modifiers.
        {"\x1b[A", {{0x00, 0x48}}},
        {"\x1bOB", {{0x00, 0x50}}},
        {"\x1b[1;5C", {{0x00, 0x74}}},
        {"\x1b[1;3D", {{0x00, 0x9B}}},
        {"\x1b[1;2A", {{0x00, 0x48}}},
        {"\x1b[1;7A", {{0x00, 0x98}}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {{0x00, 0x47}, {0x00, 0x4F}, {0x00, 0x47}, {0x00, 0x4F}}},
        // Editing keys.
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {{0x00, 0x52}, {0x00, 0x53}, {0x00, 0x49}, {0x00, 0x51}}},
        {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {{0x00, 0x47}, {0x00, 0x4F}, {0x00, 0x47}, {0x00, 0x4F}}},
        {"\x1b[3;5~", {{0x00, 0x93}}},
        {"\x1b[Z", {{0x00, 0x0F}}},
        // Function keys: xterm, the Linux console, and with modifiers.
        {"\x1bOP\x1bOS", {{0x00, 0x3B}, {0x00, 0x3E}}},
        {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
         {{0x00, 0x3B}, {0x00, 0x3F}, {0x00, 0x40}, {0x00, 0x44}, {0x00, 0x85}, {0x00, 0x86}}},
        {"\x1b[[A\x1b[[E", {{0x00, 0x3B}, {0x00, 0x3F}}},
        {"\x1b[1;2P", {{0x00, 0x54}}},
        {"\x1bO5P", {{0x00, 0x5E}}},
        {"\x1b[19;5~", {{0x00, 0x65}}},
        {"\x1b[21;3~", {{0x00, 0x71}}},
        {"\x1b[24;2~", {{0x00, 0x88}}},
        // The numeric pad in application mode.
        {"\x1bOM\x1bOp\x1bOk", {{0x0D, 0x1C}, {'0', 0x0B}, {'+', 0x0D}}},
        // Replies and sequences that are no key leave nothing behind.
        {"\x1b[?62;4c", {}},
        {"\x1b[<0;10;20M", {}},
        {"\x1b[99~", {}},
        {"\x1b[1;5", {}},
        {"\x1b[" + std::string(100, '1') + "A", {{0x00, 0x48}}},
        // A control character breaks a sequence off and counts itself.
        {"\x1b[1\r", {{0x0D, 0x1C}}},
        {"\x1b[1\x1b[B", {{0x00, 0x50}}},
        // Characters beyond ASCII, as UTF-8 bytes are not (ncurses hands over
        // whole characters); a lone high byte is no key.
        {"\x80", {}},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // An empty expected list shows as an empty string, so a reply such as ESC [ ? 62 ; 4 c
        // fails the case if even one of its characters comes out as a key.
        EXPECT_EQ(show(decode_bytes(c.bytes)), show(c.expected));
    }
}

// Esc before a character beyond ASCII is dropped: ü comes out as plain 81:00, with neither an Esc
// pair nor an Alt form. This differs from Esc before '!', which gives both keys.
TEST(TermKeys, WholeCharactersBeyondAscii) {
    host::TermKeyDecoder decoder;
    decoder.character(U'é');
    decoder.character(0x1B);
    decoder.character(U'ü');
    decoder.flush();
    EXPECT_EQ(show(decoder.take_keys()), show({{0x82, 0}, {0x81, 0}}));
}

// Function key numbers run in blocks of twelve, one block for each modifier state. KEY_F(32) is 24
// + 8, F8 in the Ctrl block, and gives 00:65; KEY_F(44) is 36 + 8, F8 with Ctrl and Shift, and
// gives the same pair because Ctrl wins over Shift. KEY_F(58) is 48 + 10, Alt+F10.
TEST(TermKeys, KeypadCodesAndTheirNames) {
    struct Case {
        int code;
        std::string name;
        // Whether an Esc character comes just before the code, which makes the key an Alt key:
        // KEY_UP changes from 00:48 to 00:98.
        bool after_escape;
        std::vector<Key> expected;
    };
    // Lies above the predefined codes, so only the name can identify the key. Its final digit is
    // the xterm modifier parameter: kUP5 is Ctrl+Up and kRIT3 is Alt+Right. kUP9 is expected to
    // give nothing, although XtermModifiers reads 9 as Alt.
    const int dynamic = KEY_MAX + 10;  // codes ncurses gives the keys a description adds
    const std::vector<Case> cases = {
        {KEY_UP, "KEY_UP", false, {{0x00, 0x48}}},
        {KEY_UP, "KEY_UP", true, {{0x00, 0x98}}},
        {KEY_NPAGE, "KEY_NPAGE", false, {{0x00, 0x51}}},
        {KEY_DC, "KEY_DC", false, {{0x00, 0x53}}},
        {KEY_BACKSPACE, "KEY_BACKSPACE", false, {{0x08, 0x0E}}},
        {KEY_ENTER, "KEY_ENTER", false, {{0x0D, 0x1C}}},
        {KEY_BTAB, "KEY_BTAB", false, {{0x00, 0x0F}}},
        {KEY_SLEFT, "KEY_SLEFT", false, {{0x00, 0x4B}}},
        {KEY_SR, "KEY_SR", false, {{0x00, 0x48}}},
        {KEY_A1, "KEY_A1", false, {{0x00, 0x47}}},
        {KEY_F(1), "KEY_F(1)", false, {{0x00, 0x3B}}},
        {KEY_F(12), "KEY_F(12)", false, {{0x00, 0x86}}},
        {KEY_F(13), "KEY_F(13)", false, {{0x00, 0x54}}},
        {KEY_F(32), "KEY_F(32)", false, {{0x00, 0x65}}},
        {KEY_F(44), "KEY_F(44)", false, {{0x00, 0x65}}},
        {KEY_F(58), "KEY_F(58)", false, {{0x00, 0x71}}},
        {KEY_F(5), "KEY_F(5)", true, {{0x00, 0x6C}}},
        {dynamic, "kUP5", false, {{0x00, 0x8D}}},
        {dynamic, "kRIT3", false, {{0x00, 0x9D}}},
        {dynamic, "kDC5", false, {{0x00, 0x93}}},
        {dynamic, "kHOM2", false, {{0x00, 0x47}}},
        {dynamic, "kNXT5", false, {{0x00, 0x76}}},
        {dynamic, "kUP9", false, {}},
        {dynamic, "kxIN", false, {}},
        {KEY_MOUSE, "KEY_MOUSE", false, {}},
        {KEY_B2, "KEY_B2", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.after_escape ? " after Esc" : ""));
        host::TermKeyDecoder decoder;
        // The Esc has to go in first and stay held, so that the key code after it can use it up.
        // Were it released as a key at once, the list would begin with 1B:01.
        if (c.after_escape) decoder.character(0x1B);
        decoder.key_code(c.code, c.name);
        decoder.flush();
        EXPECT_EQ(show(decoder.take_keys()), show(c.expected));
    }
}

// Follows the decoder's held state step by step, without a flush. It stays pending from the Esc
// until the '~' that completes ESC [ 1 ~, which then gives Home by itself.
TEST(TermKeys, EscapeWaitsForTheRestOfItsSequence) {
    host::TermKeyDecoder decoder;
    decoder.character(0x1B);
    EXPECT_TRUE(decoder.pending());
    decoder.character('[');
    decoder.character('1');
    EXPECT_TRUE(decoder.pending());
    // Taking the keys in the middle of a sequence gives none and must not disturb what is held, or
    // the '~' below would arrive as an ordinary character.
    EXPECT_TRUE(decoder.take_keys().empty());
    decoder.character('~');
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(show(decoder.take_keys()), show({{0x00, 0x47}}));
}

// The parameter is one more than a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 7 is 1 + 2 + 4,
// Alt with Ctrl, and Alt wins; 6 is 1 + 1 + 4, Shift with Ctrl, and Ctrl wins; 9 is Meta, taken as
// Alt. A parameter of 0 must count as no modifier, though taking one from it would set every bit.
TEST(TermKeys, XtermModifiers) {
    using machine::Shift;
    const std::vector<std::pair<int, Shift>> cases = {
        {0, Shift::none}, {1, Shift::none}, {2, Shift::shift}, {3, Shift::alt},  {4, Shift::alt},
        {5, Shift::ctrl}, {6, Shift::ctrl}, {7, Shift::alt},   {8, Shift::alt},  {9, Shift::alt},
    };
    for (auto [parameter, shift] : cases) {
        SCOPED_TRACE(parameter);
        EXPECT_EQ(host::xterm_modifier_shift(parameter), shift);
    }
}

}  // namespace
