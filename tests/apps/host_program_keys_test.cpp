// The keys pixmate's browser and picture commands act on (F2, F3, F4, F8,
// F10, Ctrl+F5, Ctrl+F6, Ctrl+F8, Enter, Esc, the arrows, Alt+O, Alt+F,
// Alt+X), as xterm, tmux and the Linux console send them and as the SDL
// window reports them: each must reach the program as its BIOS pair.
#include <curses.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/sdl_keys.h"
#include "host/term_keys.h"

namespace {

using machine::Key;

const std::map<std::string, Key> program_keys = {
    {"F2", {0x00, 0x3C}},      {"F3", {0x00, 0x3D}},      {"F4", {0x00, 0x3E}},      {"F8", {0x00, 0x42}},
    {"F10", {0x00, 0x44}},     {"Ctrl+F5", {0x00, 0x62}}, {"Ctrl+F6", {0x00, 0x63}}, {"Ctrl+F8", {0x00, 0x65}},
    {"Enter", {0x0D, 0x1C}},   {"Esc", {0x1B, 0x01}},     {"Up", {0x00, 0x48}},      {"Down", {0x00, 0x50}},
    {"Left", {0x00, 0x4B}},    {"Right", {0x00, 0x4D}},   {"Alt+O", {0x00, 0x18}},   {"Alt+F", {0x00, 0x21}},
    {"Alt+X", {0x00, 0x2D}},
};

std::string show(const std::vector<Key>& keys) {
    std::string out;
    char text[16];
    for (Key key : keys) {
        std::snprintf(text, sizeof text, "%02X:%02X ", key.ascii, key.scan);
        out += text;
    }
    return out;
}

struct Sequence {
    const char* terminal;
    const char* key;
    std::string bytes;
};

TEST(ProgramKeys, TerminalSequences) {
    const std::vector<Sequence> cases = {
        // xterm, and tmux, which speaks xterm's modified keys to the program.
        {"xterm", "F2", "\x1bOQ"},          {"xterm", "F3", "\x1bOR"},          {"xterm", "F4", "\x1bOS"},
        {"xterm", "F8", "\x1b[19~"},        {"xterm", "F10", "\x1b[21~"},       {"xterm", "Ctrl+F5", "\x1b[15;5~"},
        {"xterm", "Ctrl+F6", "\x1b[17;5~"}, {"xterm", "Ctrl+F8", "\x1b[19;5~"}, {"xterm", "Enter", "\r"},
        {"xterm", "Esc", "\x1b"},           {"xterm", "Up", "\x1b[A"},          {"xterm", "Down", "\x1b[B"},
        {"xterm", "Left", "\x1b[D"},        {"xterm", "Right", "\x1b[C"},       {"xterm", "Alt+O", "\x1bo"},
        {"xterm", "Alt+F", "\x1b" "f"},     {"xterm", "Alt+X", "\x1bx"},
        // Cursor keys in application mode, as tmux sends them once the program
        // has switched the keypad on.
        {"tmux", "Up", "\x1bOA"},           {"tmux", "Down", "\x1bOB"},         {"tmux", "Left", "\x1bOD"},
        {"tmux", "Right", "\x1bOC"},        {"tmux", "Ctrl+F8", "\x1b[19;5~"},  {"tmux", "Alt+X", "\x1bx"},
        // The Linux console: its own F1 to F5; Ctrl with a function key sends
        // the plain key there (the kernel's keymap), so it has no rows here.
        {"linux", "F2", "\x1b[[B"},         {"linux", "F3", "\x1b[[C"},         {"linux", "F4", "\x1b[[D"},
        {"linux", "F8", "\x1b[19~"},        {"linux", "F10", "\x1b[21~"},       {"linux", "Enter", "\r"},
        {"linux", "Esc", "\x1b"},           {"linux", "Up", "\x1b[A"},          {"linux", "Left", "\x1b[D"},
        {"linux", "Alt+O", "\x1bo"},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + c.key + " " + ::testing::PrintToString(c.bytes));
        host::TermKeyDecoder decoder;
        for (char byte : c.bytes) decoder.character(static_cast<unsigned char>(byte));
        decoder.flush();
        EXPECT_EQ(show(decoder.take_keys()), show({program_keys.at(c.key)}));
    }
}

TEST(ProgramKeys, TerminalKeypadCodes) {
    // What ncurses makes of the same keys through the terminal description
    // (Ctrl+F5 is kf29 in xterm's and tmux's descriptions).
    const struct {
        int code;
        const char* name;
        const char* key;
    } cases[] = {
        {KEY_F(2), "KEY_F(2)", "F2"},        {KEY_F(3), "KEY_F(3)", "F3"},        {KEY_F(4), "KEY_F(4)", "F4"},
        {KEY_F(8), "KEY_F(8)", "F8"},        {KEY_F(10), "KEY_F(10)", "F10"},     {KEY_F(29), "KEY_F(29)", "Ctrl+F5"},
        {KEY_F(30), "KEY_F(30)", "Ctrl+F6"}, {KEY_F(32), "KEY_F(32)", "Ctrl+F8"}, {KEY_ENTER, "KEY_ENTER", "Enter"},
        {KEY_UP, "KEY_UP", "Up"},            {KEY_DOWN, "KEY_DOWN", "Down"},      {KEY_LEFT, "KEY_LEFT", "Left"},
        {KEY_RIGHT, "KEY_RIGHT", "Right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::TermKeyDecoder decoder;
        decoder.key_code(c.code, c.name);
        decoder.flush();
        EXPECT_EQ(show(decoder.take_keys()), show({program_keys.at(c.key)}));
    }
}

TEST(ProgramKeys, SdlKeyPresses) {
    const struct {
        SDL_Keycode key;
        uint16_t mod;
        const char* name;
    } cases[] = {
        {SDLK_F2, KMOD_NONE, "F2"},          {SDLK_F3, KMOD_NONE, "F3"},           {SDLK_F4, KMOD_NONE, "F4"},
        {SDLK_F8, KMOD_NONE, "F8"},          {SDLK_F10, KMOD_NONE, "F10"},         {SDLK_F5, KMOD_LCTRL, "Ctrl+F5"},
        {SDLK_F6, KMOD_RCTRL, "Ctrl+F6"},    {SDLK_F8, KMOD_LCTRL, "Ctrl+F8"},     {SDLK_RETURN, KMOD_NONE, "Enter"},
        {SDLK_KP_ENTER, KMOD_NONE, "Enter"}, {SDLK_ESCAPE, KMOD_NONE, "Esc"},      {SDLK_UP, KMOD_NONE, "Up"},
        {SDLK_DOWN, KMOD_NONE, "Down"},      {SDLK_LEFT, KMOD_NONE, "Left"},       {SDLK_RIGHT, KMOD_NONE, "Right"},
        {SDLK_o, KMOD_LALT, "Alt+O"},        {SDLK_f, KMOD_LALT, "Alt+F"},         {SDLK_x, KMOD_LALT, "Alt+X"},
        {SDLK_o, KMOD_LALT | KMOD_CAPS, "Alt+O"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mod " + std::to_string(c.mod));
        auto key = host::sdl_key_to_bios(c.key, c.mod);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(show({*key}), show({program_keys.at(c.name)}));
    }
}

}  // namespace
