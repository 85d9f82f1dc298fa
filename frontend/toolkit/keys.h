#pragma once
// Keyboard and speaker. A key is one int: the character for keys that carry
// one (Enter 13, Esc 27, "A" 65), else 256 + the BIOS scan code (F2, Ctrl+F5,
// Alt+O, the arrows). 0 is the empty key that put_key(0) leaves in the buffer.
#include <cstdint>

#include "machine/bios_keys.h"

namespace frontend::toolkit {

namespace key {
constexpr int none = 0;
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int esc = 27;
constexpr int extended = 256;
constexpr int f1 = extended + 0x3B;
constexpr int f2 = extended + 0x3C;
constexpr int f3 = extended + 0x3D;
constexpr int f4 = extended + 0x3E;
constexpr int f5 = extended + 0x3F;
constexpr int f6 = extended + 0x40;
constexpr int f7 = extended + 0x41;
constexpr int f8 = extended + 0x42;
constexpr int f9 = extended + 0x43;
constexpr int f10 = extended + 0x44;
constexpr int ctrl_f5 = extended + 0x62;
constexpr int ctrl_f6 = extended + 0x63;
constexpr int ctrl_f8 = extended + 0x65;
constexpr int alt_o = extended + 0x18;
constexpr int alt_f = extended + 0x21;
constexpr int alt_x = extended + 0x2D;
constexpr int home = extended + 0x47;
constexpr int up = extended + 0x48;
constexpr int page_up = extended + 0x49;
constexpr int left = extended + 0x4B;
constexpr int right = extended + 0x4D;
constexpr int end = extended + 0x4F;
constexpr int down = extended + 0x50;
constexpr int page_down = extended + 0x51;
constexpr int insert = extended + 0x52;
constexpr int del = extended + 0x53;
constexpr int ctrl_left = extended + 0x73;
constexpr int ctrl_right = extended + 0x74;
constexpr int ctrl_end = extended + 0x75;
constexpr int ctrl_page_down = extended + 0x76;
constexpr int ctrl_home = extended + 0x77;
constexpr int ctrl_page_up = extended + 0x84;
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

// Sounds `frequency` Hz for `ticks` clock ticks (18.2 a second) and waits its length.
void tone(uint32_t frequency, uint32_t ticks);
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
