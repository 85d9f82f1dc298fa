/*
 * Turns an SDL key press and its modifier bits into a keyboard BIOS pair, and tells which presses
 * belong to text input or to the window. sdl_shift reduces the modifiers to one shift state, on
 * which the other public functions build. Keys with a name are looked up in two tables; other keys
 * give a pair here only with Ctrl or Alt.
 */
#include "host/sdl_keys.h"

#include <array>
#include <utility>

namespace host {
namespace {

using machine::NamedKey;

// The array size must match the rows: a spare entry would hold key code 0, SDLK_UNKNOWN, and give
// unknown keys a name.
constexpr std::array<std::pair<SDL_Keycode, NamedKey>, 27> named_keys{{
    {SDLK_ESCAPE, NamedKey::esc},      {SDLK_RETURN, NamedKey::enter},     {SDLK_KP_ENTER, NamedKey::enter},
    {SDLK_TAB, NamedKey::tab},         {SDLK_BACKSPACE, NamedKey::backspace}, {SDLK_UP, NamedKey::up},
    {SDLK_DOWN, NamedKey::down},       {SDLK_LEFT, NamedKey::left},        {SDLK_RIGHT, NamedKey::right},
    {SDLK_HOME, NamedKey::home},       {SDLK_END, NamedKey::end},          {SDLK_PAGEUP, NamedKey::page_up},
    {SDLK_PAGEDOWN, NamedKey::page_down}, {SDLK_INSERT, NamedKey::insert}, {SDLK_DELETE, NamedKey::del},
    {SDLK_F1, NamedKey::f1},           {SDLK_F2, NamedKey::f2},            {SDLK_F3, NamedKey::f3},
    {SDLK_F4, NamedKey::f4},           {SDLK_F5, NamedKey::f5},            {SDLK_F6, NamedKey::f6},
    {SDLK_F7, NamedKey::f7},           {SDLK_F8, NamedKey::f8},            {SDLK_F9, NamedKey::f9},
    {SDLK_F10, NamedKey::f10},         {SDLK_F11, NamedKey::f11},          {SDLK_F12, NamedKey::f12},
}};

// The numeric pad's second meanings, used while Num Lock is off.
constexpr std::array<std::pair<SDL_Keycode, NamedKey>, 10> pad_keys{{
    {SDLK_KP_0, NamedKey::insert}, {SDLK_KP_1, NamedKey::end},     {SDLK_KP_2, NamedKey::down},
    {SDLK_KP_3, NamedKey::page_down}, {SDLK_KP_4, NamedKey::left}, {SDLK_KP_6, NamedKey::right},
    {SDLK_KP_7, NamedKey::home},   {SDLK_KP_8, NamedKey::up},      {SDLK_KP_9, NamedKey::page_up},
    {SDLK_KP_PERIOD, NamedKey::del},
}};

std::optional<NamedKey> named_key(SDL_Keycode key, uint16_t mod) {
    for (auto [code, named] : named_keys)
        if (code == key) return named;
    // With Num Lock on, the pad's digits are characters and get no name here; pad Enter was
    // already found above.
    if (mod & KMOD_NUM) return std::nullopt;
    for (auto [code, named] : pad_keys)
        if (code == key) return named;
    return std::nullopt;
}

}  // namespace

machine::Shift sdl_shift(uint16_t mod) {
    // AltGr alone falls through to none, so the characters it makes are still taken as text.
    if ((mod & KMOD_ALT) && !(mod & KMOD_MODE)) return machine::Shift::alt;
    if (mod & KMOD_CTRL) return machine::Shift::ctrl;
    if (mod & KMOD_SHIFT) return machine::Shift::shift;
    return machine::Shift::none;
}

std::optional<machine::Key> sdl_key_to_bios(SDL_Keycode key, uint16_t mod) {
    machine::Shift shift = sdl_shift(mod);
    if (auto named = named_key(key, mod)) return machine::bios_key(*named, shift);
    // The range is tested before the cast: pad 5 is 0x4000005D, which cut to a char would pass as
    // ']'.
    bool printable = key >= 32 && key <= 126;
    if (printable && (shift == machine::Shift::ctrl || shift == machine::Shift::alt))
        return machine::bios_key(static_cast<char>(key), shift);
    return std::nullopt;
}

bool sdl_full_screen_key(SDL_Keycode key, uint16_t mod) {
    // F11 and Enter are in named_keys too, so this has to be asked before sdl_key_to_bios.
    if (key == SDLK_F11) return true;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && sdl_shift(mod) == machine::Shift::alt;
}

bool sdl_takes_text(uint16_t mod) {
    machine::Shift shift = sdl_shift(mod);
    return shift != machine::Shift::ctrl && shift != machine::Shift::alt;
}

}  // namespace host
