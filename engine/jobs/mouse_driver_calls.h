#pragma once
// The mouse driver services (interrupt 33h) the pointer uses.
#include <cstdint>
#include <functional>

#include "machine/mouse/native_routines.h"

namespace engine {

struct DriverPosition {
    int16_t x;
    int16_t y;
    uint16_t buttons;
};

// Presses or releases of one button since the last such call.
struct DriverButtonEvents {
    uint16_t count;
    int16_t x;
    int16_t y;
};

// 00h: false when no driver answers.
bool mouse_reset();
// 00h while the BIOS mode byte reads 10h, so that a driver that does not know
// the super-VGA modes works in graphics coordinates.
bool mouse_reset_for_graphics();
void mouse_show();                       // 01h
void mouse_hide();                       // 02h
DriverPosition mouse_position();         // 03h
void mouse_set_position(int16_t x, int16_t y);  // 04h
DriverButtonEvents mouse_presses(int16_t button);   // 05h
DriverButtonEvents mouse_releases(int16_t button);  // 06h
void mouse_horizontal_limits(int16_t left, int16_t right);  // 07h
void mouse_vertical_limits(int16_t top, int16_t bottom);    // 08h
// 0Ch: the handler at `handler` for the conditions in `mask` (0 removes it).
void mouse_set_handler(uint16_t mask, machine::FarAddress handler);
uint16_t mouse_state_size();             // 15h
void mouse_save_state(uint16_t segment);     // 16h, buffer at segment:0000
void mouse_restore_state(uint16_t segment);  // 17h

// The handler as a far routine of the program; the driver passes the
// condition bits in AX, the buttons in BX, the column in CX and the row in DX.
machine::FarAddress place_mouse_handler(std::function<void(uint16_t, uint16_t, int16_t, int16_t)> handler);
void remove_mouse_handler(machine::FarAddress handler);

}  // namespace engine
