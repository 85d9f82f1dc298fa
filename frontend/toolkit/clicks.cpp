/*
 * Turns left mouse presses into keystrokes and remembers where they fell. The driver's handler
 * puts key::click into the keyboard buffer and queues the cell; take_click() later moves the
 * oldest cell to taken_click, which last_click() reports. Queue and buffer must stay in step: one
 * take_click() per click key read, and forget_clicks() when the buffer is emptied.
 */
#include "frontend/toolkit/clicks.h"

#include <deque>

#include "frontend/toolkit/keys.h"

namespace frontend::toolkit {
namespace {

constexpr uint8_t mouse_interrupt = 0x33;
constexpr uint16_t set_event_handler = 0x0C;
constexpr uint16_t left_pressed = 0x02;
// Text modes: the driver counts 8 units to a cell.
constexpr int cell_units = 8;

// The cells of the clicks whose keys wait in the buffer, oldest first.
std::deque<CellClick> waiting_clicks;
CellClick taken_click;

void set_handler(machine::Machine& pc, uint16_t conditions, machine::FarAddress handler) {
    machine::Regs regs;
    regs.ax = set_event_handler;
    regs.cx = conditions;
    regs.dx = handler.offset;
    regs.es = handler.segment;
    pc.interrupt(mouse_interrupt, regs);
}

}  // namespace

CellClick last_click() { return taken_click; }

void take_click() {
    if (waiting_clicks.empty()) {
        // With no cell queued the answer becomes (-1, -1), not the cell of an earlier click.
        taken_click = CellClick{};
        return;
    }
    taken_click = waiting_clicks.front();
    waiting_clicks.pop_front();
}

void forget_clicks() { waiting_clicks.clear(); }

std::optional<int> clicked_key(std::span<const ClickableKey> keys, CellClick click) {
    for (const ClickableKey& key : keys)
        if (click.row == key.row && click.column >= key.left && click.column <= key.right) return key.key;
    return std::nullopt;
}

ClicksAsKeys::ClicksAsKeys(machine::Machine& pc) : pc_(pc) {
    if (!pc_.mouse.installed()) return;
    handler_ = pc_.native_routines.place([&pc = pc_](machine::Regs& regs) {
        if (!(regs.ax & left_pressed) || !pc.shows_text()) return;
        // CX holds x and DX holds y: CX 84 and DX 19 make column 10, row 2.
        const CellClick cell{static_cast<int16_t>(regs.dx) / cell_units, static_cast<int16_t>(regs.cx) / cell_units};
        // A cell is queued only when its key went in; otherwise later click keys would get the
        // wrong cells.
        if (pc.keyboard.put(bios_pair(key::click))) waiting_clicks.push_back(cell);
    });
    set_handler(pc_, left_pressed, handler_);
}

ClicksAsKeys::~ClicksAsKeys() {
    if (handler_ == machine::FarAddress{}) return;
    // Unhook first, so that the driver never calls a routine already removed.
    set_handler(pc_, 0, machine::FarAddress{});
    pc_.native_routines.remove(handler_);
}

}  // namespace frontend::toolkit
