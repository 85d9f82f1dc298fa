/*
 * Turns terminal input into keyboard BIOS pairs with a small state machine. character() feeds
 * plain characters and escape sequences through state_, gathering parameter bytes in sequence_
 * until a final byte picks the key; key_code() takes keys that ncurses has already decoded. Keys
 * and mouse reports pile up in two separate lists until take_keys() and take_mouse_reports() empty
 * them. While pending() is true the caller has to call flush() once the escape delay has passed,
 * or a lone Esc stays undelivered until more input comes.
 */
#include "host/term_keys.h"

#include <curses.h>

#include <array>
#include <optional>
#include <utility>

#include "host/typed_char.h"

namespace host {
namespace {

using machine::Key;
using machine::NamedKey;
using machine::Shift;

constexpr char32_t escape_char = 0x1B;
// Parameter bytes kept of one sequence; anything longer is no key.
constexpr std::size_t sequence_limit = 16;
// Reports kept between two reads; a flood beyond this is dropped.
constexpr std::size_t mouse_report_limit = 256;

struct NamedShift {
    NamedKey key;
    Shift shift;
};

// The keypad codes of the standard terminal description names.
struct CodeRow {
    int code;
    NamedKey key;
    Shift shift;
};

const std::array<CodeRow, 27> code_rows{{
    {KEY_UP, NamedKey::up, Shift::none},          {KEY_DOWN, NamedKey::down, Shift::none},
    {KEY_LEFT, NamedKey::left, Shift::none},      {KEY_RIGHT, NamedKey::right, Shift::none},
    {KEY_HOME, NamedKey::home, Shift::none},      {KEY_END, NamedKey::end, Shift::none},
    {KEY_PPAGE, NamedKey::page_up, Shift::none},  {KEY_NPAGE, NamedKey::page_down, Shift::none},
    {KEY_IC, NamedKey::insert, Shift::none},      {KEY_DC, NamedKey::del, Shift::none},
    {KEY_ENTER, NamedKey::enter, Shift::none},    {KEY_BACKSPACE, NamedKey::backspace, Shift::none},
    {KEY_BTAB, NamedKey::tab, Shift::shift},      {KEY_SR, NamedKey::up, Shift::shift},
    {KEY_SF, NamedKey::down, Shift::shift},       {KEY_SLEFT, NamedKey::left, Shift::shift},
    {KEY_SRIGHT, NamedKey::right, Shift::shift},  {KEY_SHOME, NamedKey::home, Shift::shift},
    {KEY_SEND, NamedKey::end, Shift::shift},      {KEY_SPREVIOUS, NamedKey::page_up, Shift::shift},
    {KEY_SNEXT, NamedKey::page_down, Shift::shift}, {KEY_SIC, NamedKey::insert, Shift::shift},
    {KEY_SDC, NamedKey::del, Shift::shift},       {KEY_A1, NamedKey::home, Shift::none},
    {KEY_A3, NamedKey::page_up, Shift::none},     {KEY_C1, NamedKey::end, Shift::none},
    {KEY_C3, NamedKey::page_down, Shift::none},
}};

// Names the terminal description gives modified keys ("kUP5" is Ctrl+Up):
// a base and the xterm modifier parameter as the last digit.
constexpr std::array<std::pair<std::string_view, NamedKey>, 10> name_bases{{
    {"kUP", NamedKey::up},   {"kDN", NamedKey::down}, {"kLFT", NamedKey::left}, {"kRIT", NamedKey::right},
    {"kHOM", NamedKey::home}, {"kEND", NamedKey::end}, {"kPRV", NamedKey::page_up}, {"kNXT", NamedKey::page_down},
    {"kIC", NamedKey::insert}, {"kDC", NamedKey::del},
}};

constexpr std::array<NamedKey, 12> function_keys{
    NamedKey::f1, NamedKey::f2, NamedKey::f3, NamedKey::f4, NamedKey::f5,  NamedKey::f6,
    NamedKey::f7, NamedKey::f8, NamedKey::f9, NamedKey::f10, NamedKey::f11, NamedKey::f12,
};

// F13..F63 are the function keys with modifiers, twelve to a shift state
// (Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift), as xterm describes them.
std::optional<NamedShift> function_key(int number) {
    if (number < 1 || number > 63) return std::nullopt;
    constexpr std::array<Shift, 6> groups{Shift::none, Shift::shift, Shift::ctrl, Shift::ctrl, Shift::alt, Shift::alt};
    // The range check above keeps both indexes inside their tables. F29, for example, has index
    // 28: 28 % 12 = 4 is F5 and 28 / 12 = 2 is Ctrl.
    return NamedShift{function_keys[(number - 1) % 12], groups[(number - 1) / 12]};
}

std::optional<NamedShift> named_from_code(int code, std::string_view name) {
    for (const CodeRow& row : code_rows)
        if (row.code == code) return NamedShift{row.key, row.shift};
    if (code >= KEY_F(1) && code <= KEY_F(63)) return function_key(code - KEY_F0);
    for (auto [base, key] : name_bases) {
        // The length test demands exactly one character after the base, so a plain "kUP" is passed
        // over, while "kUP5" goes on to the digit test and gives Ctrl.
        if (name.size() != base.size() + 1 || name.substr(0, base.size()) != base) continue;
        char digit = name.back();
        if (digit < '2' || digit > '8') return std::nullopt;
        return NamedShift{key, xterm_modifier_shift(digit - '0')};
    }
    return std::nullopt;
}

// Keys that "ESC [ n ~" names.
std::optional<NamedKey> tilde_key(int number) {
    switch (number) {
        case 1: case 7: return NamedKey::home;
        case 2: return NamedKey::insert;
        case 3: return NamedKey::del;
        case 4: case 8: return NamedKey::end;
        case 5: return NamedKey::page_up;
        case 6: return NamedKey::page_down;
        // The numbers leave out 16 and 22, so each run has its own offset: 15 gives index 4 (F5),
        // 17 gives index 5 (F6) and 23 gives index 10 (F11).
        case 11: case 12: case 13: case 14: case 15: return function_keys[number - 11];
        case 17: case 18: case 19: case 20: case 21: return function_keys[number - 12];
        case 23: case 24: return function_keys[number - 13];
        default: return std::nullopt;
    }
}

// Keys that a final letter names ("ESC [ A", "ESC O P").
std::optional<NamedKey> letter_key(char final_byte) {
    switch (final_byte) {
        case 'A': return NamedKey::up;
        case 'B': return NamedKey::down;
        case 'C': return NamedKey::right;
        case 'D': return NamedKey::left;
        case 'H': return NamedKey::home;
        case 'F': return NamedKey::end;
        case 'P': return NamedKey::f1;
        case 'Q': return NamedKey::f2;
        case 'R': return NamedKey::f3;
        case 'S': return NamedKey::f4;
        default: return std::nullopt;
    }
}

// Numbers separated by ';'; nothing when the parameters hold anything else
// (private replies such as a device report, or mouse reports).
std::optional<std::array<int, 2>> parameters(std::string_view text) {
    // A missing parameter counts as 1: empty text gives {1, 1} and ";5" gives {1, 5}. Parameters
    // past the second are checked but not kept.
    std::array<int, 2> values{1, 1};
    std::size_t index = 0;
    int value = -1;
    for (char c : text) {
        if (c == ';') {
            if (index < values.size() && value >= 0) values[index] = value;
            ++index;
            value = -1;
        } else if (c >= '0' && c <= '9') {
            // -1 marks a field that has no digit yet. Digits are ignored once the value has
            // reached 1000, so it stays at 9999 or below and cannot overflow.
            value = value < 0 ? c - '0' : (value < 1000 ? value * 10 + (c - '0') : value);
        } else {
            return std::nullopt;
        }
    }
    if (index < values.size() && value >= 0) values[index] = value;
    return values;
}

bool is_final_byte(char32_t c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter_byte(char32_t c) { return c >= 0x20 && c <= 0x3F; }

}  // namespace

Shift xterm_modifier_shift(int parameter) {
    // The parameter is one more than a set of bits: 5 leaves 4, Ctrl; 6 leaves 5, Ctrl with Shift,
    // which the order of the tests turns into Ctrl. 1, 0 and negative numbers mean no modifier.
    int bits = parameter - 1;
    if (bits <= 0) return Shift::none;
    if (bits & (2 | 8)) return Shift::alt;
    if (bits & 4) return Shift::ctrl;
    if (bits & 1) return Shift::shift;
    return Shift::none;
}

void TermKeyDecoder::character(char32_t c) {
    switch (state_) {
        case State::ground:
            if (c == escape_char)
                state_ = State::escape;
            else
                ground_character(c, false);
            return;
        case State::escape:
            if (c == '[') {
                state_ = State::csi;
                sequence_.clear();
            } else if (c == 'O') {
                state_ = State::ss3;
                sequence_.clear();
            } else if (c == escape_char) {
                // A second Esc proves that the first was a key of its own. The state stays escape,
                // as the new one may begin a sequence.
                emit_named(NamedKey::esc, Shift::none);
            } else {
                state_ = State::ground;
                ground_character(c, true);
            }
            return;
        case State::csi:
            csi_character(c);
            return;
        case State::ss3:
            ss3_character(c);
            return;
        case State::console_function:
            state_ = State::ground;
            // The Linux console's F1..F5: "ESC [ [ A" to "ESC [ [ E".
            if (c >= 'A' && c <= 'E') emit_named(function_keys[c - 'A'], Shift::none);
            return;
    }
}

void TermKeyDecoder::ground_character(char32_t c, bool alt) {
    Shift shift = alt ? Shift::alt : Shift::none;
    switch (c) {
        case '\r': emit_named(NamedKey::enter, shift); return;
        // Enter arrives as a carriage return, so a line feed can stand for Ctrl+Enter. This needs
        // terminal input that does not translate the one into the other.
        case '\n': emit_named(NamedKey::enter, alt ? Shift::alt : Shift::ctrl); return;
        case '\t': emit_named(NamedKey::tab, shift); return;
        case 0x08:
        case 0x7F: emit_named(NamedKey::backspace, shift); return;
        case 0x00:
            // Ctrl+2 (Ctrl+@) gives a zero character and the key's scan code.
            if (!alt) emit(Key{0x00, 0x03});
            return;
        case 0x1C: emit(machine::bios_key('\\', Shift::ctrl)); return;
        case 0x1D: emit(machine::bios_key(']', Shift::ctrl)); return;
        case 0x1E: emit(Key{0x1E, 0x07}); return;  // Ctrl+6
        case 0x1F: emit(machine::bios_key('-', Shift::ctrl)); return;
        default: break;
    }
    // Backspace, Tab, line feed and carriage return lie in this range too, so the switch above has
    // to deal with them first. 0x03 gives 'a' + 2, which is Ctrl+C.
    if (c >= 0x01 && c <= 0x1A) {
        emit(machine::bios_key(static_cast<char>('a' + (c - 1)), alt ? Shift::alt : Shift::ctrl));
        return;
    }
    if (alt && c >= 32 && c <= 126) {
        if (auto key = machine::bios_key(static_cast<char>(c), Shift::alt)) {
            emit(key);
            return;
        }
        // No Alt pair for this key: Esc was pressed and then the key.
        emit_named(NamedKey::esc, Shift::none);
    }
    emit(typed_char_key(c));
}

void TermKeyDecoder::csi_character(char32_t c) {
    // Only directly after "ESC [" does another '[' lead to the console's function keys; later in a
    // sequence it is a final byte.
    if (sequence_.empty() && c == '[') {
        state_ = State::console_function;
        return;
    }
    if (is_parameter_byte(c)) {
        // Bytes beyond the limit are swallowed without being stored, so the sequence still runs to
        // its final byte and its tail is not typed as text.
        if (sequence_.size() < sequence_limit) sequence_ += static_cast<char>(c);
        return;
    }
    // The state goes back to ground before anything else: character() below must find it there,
    // where an Esc opens a new sequence. In the csi state it would come straight back here without
    // end.
    state_ = State::ground;
    if (is_final_byte(c)) {
        finish_csi(static_cast<char>(c));
        return;
    }
    // A control character breaks the sequence off and counts on its own.
    character(c);
}

void TermKeyDecoder::finish_csi(char final_byte) {
    // Mouse reports are tried first, because parameters() refuses anything but digits and
    // semicolons. A report over the limit is still consumed here and gives no key.
    if (auto report = sgr_mouse_report(sequence_, final_byte)) {
        if (mouse_reports_.size() < mouse_report_limit) mouse_reports_.push_back(*report);
        return;
    }
    auto values = parameters(sequence_);
    if (!values) return;
    // The modifier is the second parameter in this form: "ESC [ 1;5A" gives {1, 5}, Ctrl+Up, and
    // "ESC [ 3;2~" is Shift+Del.
    Shift shift = xterm_modifier_shift((*values)[1]);
    if (final_byte == 'Z') {
        emit_named(NamedKey::tab, Shift::shift);
    } else if (final_byte == '~') {
        if (auto key = tilde_key((*values)[0])) emit_named(*key, shift);
    } else if (auto key = letter_key(final_byte)) {
        emit_named(*key, shift);
    }
}

void TermKeyDecoder::ss3_character(char32_t c) {
    if (c >= '0' && c <= '9') {
        if (sequence_.size() < sequence_limit) sequence_ += static_cast<char>(c);
        return;
    }
    state_ = State::ground;
    if (!is_final_byte(c)) {
        character(c);
        return;
    }
    auto values = parameters(sequence_);
    // Here the modifier is the only number and stands before the letter: "ESC O 5 P" is Ctrl+F1.
    // Without digits the default of 1 means no modifier.
    Shift shift = values ? xterm_modifier_shift((*values)[0]) : Shift::none;
    auto final_byte = static_cast<char>(c);
    if (final_byte == 'M') {
        emit_named(NamedKey::enter, shift);
    } else if (final_byte >= 'j' && final_byte <= 'y') {
        // The numeric pad in application mode.
        constexpr std::string_view pad = "*+,-./0123456789";
        // The letters 'j' to 'y' follow the order of the sixteen characters in pad: 'p' - 'j' = 6
        // picks '0'. The modifier is not applied to these.
        emit(typed_char_key(static_cast<char32_t>(pad[final_byte - 'j'])));
    } else if (auto key = letter_key(final_byte)) {
        emit_named(*key, shift);
    }
}

void TermKeyDecoder::key_code(int code, std::string_view name) {
    // A keypad code right after Esc is that key with Alt, which overrides the shift state the code
    // itself names. A half-read bracket sequence is dropped.
    bool alt = state_ == State::escape;
    state_ = State::ground;
    auto named = named_from_code(code, name);
    if (!named) return;
    emit_named(named->key, alt ? Shift::alt : named->shift);
}

void TermKeyDecoder::flush() {
    // The state is saved and reset first, so pending() is false afterwards whatever was half read.
    // An unfinished "ESC [" sequence gives no key.
    State state = state_;
    state_ = State::ground;
    if (state == State::escape) emit_named(NamedKey::esc, Shift::none);
    // "ESC O" alone is Alt+Shift+O.
    if (state == State::ss3 && sequence_.empty()) emit(machine::bios_key('O', Shift::alt));
}

std::vector<machine::Key> TermKeyDecoder::take_keys() { return std::exchange(keys_, {}); }

std::vector<SgrMouseReport> TermKeyDecoder::take_mouse_reports() { return std::exchange(mouse_reports_, {}); }

void TermKeyDecoder::emit_named(NamedKey key, Shift shift) { emit(machine::bios_key(key, shift)); }

void TermKeyDecoder::emit(std::optional<machine::Key> key) {
    // An empty optional stands for a key without a BIOS pair; it is dropped here, so callers need
    // not test for it.
    if (key) keys_.push_back(*key);
}

}  // namespace host
