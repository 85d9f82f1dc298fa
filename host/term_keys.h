#pragma once
// Terminal input as keyboard BIOS pairs: characters, the key codes of the
// ncurses keypad, and the escape sequences ncurses leaves undecoded (Alt held,
// keys with modifiers that the terminal description does not name).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/term_mouse.h"
#include "machine/bios_keys.h"

namespace host {

class TermKeyDecoder {
public:
    // A character as ncurses reads it (control characters included).
    void character(char32_t c);
    // A keypad key code; `name` is its terminal description name (keyname()),
    // which tells keys the description adds beyond the standard codes.
    void key_code(int code, std::string_view name);
    // No more input came within the escape delay: a lone Esc is the Esc key.
    void flush();
    // An escape sequence has begun and waits for the rest of it.
    bool pending() const { return state_ != State::ground; }

    // The keys decoded so far, oldest first; the list is emptied.
    std::vector<machine::Key> take_keys();
    // The mouse reports among them, oldest first; the list is emptied.
    std::vector<SgrMouseReport> take_mouse_reports();

private:
    enum class State : uint8_t { ground, escape, csi, ss3, console_function };

    void ground_character(char32_t c, bool alt);
    void csi_character(char32_t c);
    void ss3_character(char32_t c);
    void finish_csi(char final_byte);
    void emit_named(machine::NamedKey key, machine::Shift shift);
    void emit(std::optional<machine::Key> key);

    State state_ = State::ground;
    std::string sequence_;  // parameter bytes of the sequence being read
    std::vector<machine::Key> keys_;
    std::vector<SgrMouseReport> mouse_reports_;
};

// The shift state an xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4,
// Meta 8) means to the BIOS: Alt before Ctrl before Shift.
machine::Shift xterm_modifier_shift(int parameter);

}  // namespace host
