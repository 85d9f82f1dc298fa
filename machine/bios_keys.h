#pragma once
// Keyboard BIOS key codes: the (character, scan code) pairs that interrupt 16h
// hands out for each key, with and without Shift, Ctrl and Alt.
#include <cstdint>
#include <optional>
#include <string_view>

namespace machine {

struct Key {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

enum class Shift : uint8_t { none, shift, ctrl, alt };

// Keys without a character of their own, named as on the PC keyboard.
enum class NamedKey : uint8_t {
    esc, enter, tab, backspace, up, down, left, right, home, end, page_up, page_down,
    insert, del, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

// The pair the BIOS would deliver for a named key under a shift state, if any.
std::optional<Key> bios_key(NamedKey key, Shift shift);

// The pair for a printable character (32..126) under a shift state:
// Ctrl+letter gives the control character, Alt+letter a zero character and the
// letter's scan code.
std::optional<Key> bios_key(char c, Shift shift);

// Scan code of the key that carries this character on a US keyboard, 0 if none.
uint8_t scan_code_for(char c);

}  // namespace machine
