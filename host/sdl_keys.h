#pragma once
// Keys pressed in the SDL window, as keyboard BIOS pairs.
#include <SDL_keycode.h>

#include <cstdint>
#include <optional>

#include "machine/bios_keys.h"

namespace host {

// The shift state the BIOS would see: Alt before Ctrl before Shift, as the
// keyboard interrupt decides. AltGr (Alt with the mode key) is no Alt.
machine::Shift sdl_shift(uint16_t mod);

// The pair for a key press: named keys under any shift state, and keys of
// printable characters held with Ctrl or Alt. Nothing for a key whose
// character comes through text input instead, or for one the BIOS has no
// pair for.
std::optional<machine::Key> sdl_key_to_bios(SDL_Keycode key, uint16_t mod);

// Whether a key press is the window's own: F11 (under any shift state) and
// Alt+Enter switch full screen on and off and never reach the program.
bool sdl_full_screen_key(SDL_Keycode key, uint16_t mod);

// Whether text typed while these modifiers are held is taken as characters:
// not with Ctrl or Alt, whose key presses already gave their pairs.
bool sdl_takes_text(uint16_t mod);

}  // namespace host
