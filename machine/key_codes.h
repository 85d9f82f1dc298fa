#pragma once
// The key codes the keyboard BIOS hands out: the characters of the keys that
// carry one and the scan codes of the keys (and shifted keys) the program
// names. Everyone who names a key takes its code from here.
#include <cstdint>

namespace machine {

namespace character {
constexpr uint8_t backspace = 0x08;
constexpr uint8_t tab = 0x09;
constexpr uint8_t enter = 0x0D;
constexpr uint8_t esc = 0x1B;
}  // namespace character

namespace scan {
constexpr uint8_t esc = 0x01;
constexpr uint8_t backspace = 0x0E;
constexpr uint8_t tab = 0x0F;
constexpr uint8_t alt_o = 0x18;
constexpr uint8_t enter = 0x1C;
constexpr uint8_t alt_f = 0x21;
constexpr uint8_t alt_x = 0x2D;
constexpr uint8_t f1 = 0x3B;
constexpr uint8_t f2 = 0x3C;
constexpr uint8_t f3 = 0x3D;
constexpr uint8_t f4 = 0x3E;
constexpr uint8_t f5 = 0x3F;
constexpr uint8_t f6 = 0x40;
constexpr uint8_t f7 = 0x41;
constexpr uint8_t f8 = 0x42;
constexpr uint8_t f9 = 0x43;
constexpr uint8_t f10 = 0x44;
constexpr uint8_t home = 0x47;
constexpr uint8_t up = 0x48;
constexpr uint8_t page_up = 0x49;
constexpr uint8_t left = 0x4B;
constexpr uint8_t right = 0x4D;
constexpr uint8_t end = 0x4F;
constexpr uint8_t down = 0x50;
constexpr uint8_t page_down = 0x51;
constexpr uint8_t insert = 0x52;
constexpr uint8_t del = 0x53;
constexpr uint8_t ctrl_f5 = 0x62;
constexpr uint8_t ctrl_f6 = 0x63;
constexpr uint8_t ctrl_f8 = 0x65;
constexpr uint8_t ctrl_left = 0x73;
constexpr uint8_t ctrl_right = 0x74;
constexpr uint8_t ctrl_end = 0x75;
constexpr uint8_t ctrl_page_down = 0x76;
constexpr uint8_t ctrl_home = 0x77;
constexpr uint8_t ctrl_page_up = 0x84;
constexpr uint8_t f11 = 0x85;
constexpr uint8_t f12 = 0x86;
}  // namespace scan

}  // namespace machine
