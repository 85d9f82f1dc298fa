/*
 * Carries out each mouse driver service as a single interrupt 33h through call(), which loads the
 * registers and hands back what the driver left in them. Coordinates are signed for the callers
 * and travel as plain 16-bit register values. Movement handlers are wrapped as routines with a far
 * address, which is what the driver is given.
 */
#include "engine/jobs/mouse_driver_calls.h"

#include "engine/display/hw/bios_data.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace engine {
namespace {

constexpr uint8_t mouse_interrupt = 0x33;
constexpr uint8_t graphics_bios_mode = 0x10;

// Registers a service does not use go in as zero, so a result register the driver leaves untouched
// reads as 0.
machine::Regs call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    machine::Regs regs;
    regs.ax = function;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.es = es;
    machine::pc().interrupt(mouse_interrupt, regs);
    return regs;
}

DriverButtonEvents button_events(uint16_t function, int16_t button) {
    const machine::Regs regs = call(function, static_cast<uint16_t>(button));
    return DriverButtonEvents{regs.bx, static_cast<int16_t>(regs.cx), static_cast<int16_t>(regs.dx)};
}

}  // namespace

// AX goes in as 0, so an interrupt that nobody answers also counts as no driver.
bool mouse_reset() { return call(0x00).ax != 0; }

bool mouse_reset_for_graphics() {
    const uint8_t bios_mode = hw::bda_byte(hw::bda_video_mode);
    // The false mode is in place only during the reset; the real one returns right after it,
    // whether or not a driver answered.
    hw::set_bda_byte(hw::bda_video_mode, graphics_bios_mode);
    const bool present = mouse_reset();
    hw::set_bda_byte(hw::bda_video_mode, bios_mode);
    return present;
}

void mouse_show() { call(0x01); }
void mouse_hide() { call(0x02); }

DriverPosition mouse_position() {
    const machine::Regs regs = call(0x03);
    return DriverPosition{static_cast<int16_t>(regs.cx), static_cast<int16_t>(regs.dx), regs.bx};
}

void mouse_set_position(int16_t x, int16_t y) {
    call(0x04, 0, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

DriverButtonEvents mouse_presses(int16_t button) { return button_events(0x05, button); }
DriverButtonEvents mouse_releases(int16_t button) { return button_events(0x06, button); }

void mouse_horizontal_limits(int16_t left, int16_t right) {
    call(0x07, 0, static_cast<uint16_t>(left), static_cast<uint16_t>(right));
}

void mouse_vertical_limits(int16_t top, int16_t bottom) {
    call(0x08, 0, static_cast<uint16_t>(top), static_cast<uint16_t>(bottom));
}

// The mask travels in CX and the handler's address in ES:DX.
void mouse_set_handler(uint16_t mask, machine::FarAddress handler) {
    call(0x0C, 0, mask, handler.offset, handler.segment);
}

uint16_t mouse_state_size() { return call(0x15).bx; }
// The buffer must hold at least the bytes mouse_state_size() reports.
void mouse_save_state(uint16_t segment) { call(0x16, 0, 0, 0, segment); }
void mouse_restore_state(uint16_t segment) { call(0x17, 0, 0, 0, segment); }

// The routine owns the callable, and its address stays in use until remove_mouse_handler; detach
// it from the driver before that.
machine::FarAddress place_mouse_handler(std::function<void(uint16_t, uint16_t, int16_t, int16_t)> handler) {
    return machine::pc().native_routines.place([handler = std::move(handler)](machine::Regs& regs) {
        handler(regs.ax, regs.bx, static_cast<int16_t>(regs.cx), static_cast<int16_t>(regs.dx));
    });
}

void remove_mouse_handler(machine::FarAddress handler) { machine::pc().native_routines.remove(handler); }

}  // namespace engine
