#pragma once
// Keyboard and speaker. A key is one int: the character for keys that carry
// one (Enter 13, Esc 27, "A" 65), else 256 + the BIOS scan code (F2, Ctrl+F5,
// Alt+O, the arrows). 0 is the empty key that put_key(0) leaves in the buffer.
#include <cstdint>

#include "machine/bios_keys.h"
#include "machine/key_codes.h"

namespace frontend::toolkit {

namespace key {
constexpr int none = 0;
constexpr int backspace = machine::character::backspace;
constexpr int tab = machine::character::tab;
constexpr int enter = machine::character::enter;
constexpr int esc = machine::character::esc;
constexpr int extended = 256;
constexpr int f1 = extended + machine::scan::f1;
constexpr int f2 = extended + machine::scan::f2;
constexpr int f3 = extended + machine::scan::f3;
constexpr int f4 = extended + machine::scan::f4;
constexpr int f5 = extended + machine::scan::f5;
constexpr int f6 = extended + machine::scan::f6;
constexpr int f7 = extended + machine::scan::f7;
constexpr int f8 = extended + machine::scan::f8;
constexpr int f9 = extended + machine::scan::f9;
constexpr int f10 = extended + machine::scan::f10;
constexpr int ctrl_f5 = extended + machine::scan::ctrl_f5;
constexpr int ctrl_f6 = extended + machine::scan::ctrl_f6;
constexpr int ctrl_f8 = extended + machine::scan::ctrl_f8;
constexpr int alt_o = extended + machine::scan::alt_o;
constexpr int alt_f = extended + machine::scan::alt_f;
constexpr int alt_x = extended + machine::scan::alt_x;
constexpr int home = extended + machine::scan::home;
constexpr int up = extended + machine::scan::up;
constexpr int page_up = extended + machine::scan::page_up;
constexpr int left = extended + machine::scan::left;
constexpr int right = extended + machine::scan::right;
constexpr int end = extended + machine::scan::end;
constexpr int down = extended + machine::scan::down;
constexpr int page_down = extended + machine::scan::page_down;
constexpr int insert = extended + machine::scan::insert;
constexpr int del = extended + machine::scan::del;
constexpr int ctrl_left = extended + machine::scan::ctrl_left;
constexpr int ctrl_right = extended + machine::scan::ctrl_right;
constexpr int ctrl_end = extended + machine::scan::ctrl_end;
constexpr int ctrl_page_down = extended + machine::scan::ctrl_page_down;
constexpr int ctrl_home = extended + machine::scan::ctrl_home;
constexpr int ctrl_page_up = extended + machine::scan::ctrl_page_up;
// A left click on the text page (clicks.h); no keyboard has this scan code.
constexpr int click = extended + 0xFF;
}  // namespace key

// The code of a BIOS (character, scan) pair, and back.
int key_code(machine::Key key);
machine::Key bios_pair(int code);

// Waits for a key and takes it.
int wait_key();
// Waits for the key that closes a box, a menu or a message and takes it
// whole: last_key() no longer reports it, so nothing beneath acts on it.
int wait_key_to_close();
// Waits at most `ticks` clock ticks; the key taken, or key::none when none came.
int wait_key_for(uint32_t ticks);
// The key most recently taken from the buffer, whoever took it.
int last_key();
// Puts a key at the end of the buffer, ahead of what the user types next;
// false when the buffer is full.
bool put_key(int code);
// Empties the buffer of every key typed so far, those the host has not yet
// handed over included.
void clear_keys();

// Takes the copies of `code` waiting at the head of the buffer, those the
// host has not yet handed over included: a key held down while a picture
// was drawn acts once, not once for every repeat that queued meanwhile.
void drop_repeats(int code);

// Sounds `frequency` Hz for `ticks` clock ticks (18.2 a second) and waits its length.
void tone(uint32_t frequency, uint32_t ticks);
// The tone of a refused key or a failed command.
constexpr uint32_t error_tone_hz = 600;
constexpr uint32_t error_tone_ticks = 3;
void error_tone();
// Waits `ticks` clock ticks whatever is typed.
void delay_ticks(uint32_t ticks);
// Waits `ticks` clock ticks, taking and ignoring what is typed, but Esc ends
// the wait at once; true when it did.
bool delay_ticks_unless_esc(uint32_t ticks);
// Makes last_key() report key::none until a key is next taken, so that a key
// taken meanwhile by someone else (the engine's Esc poll) can be told, and a
// key that closed something is heard by nobody else. Waiting keys stay.
void forget_last_key();

}  // namespace frontend::toolkit
