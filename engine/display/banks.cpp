/*
 * Maps linear video addresses onto the window at the graphics segment by switching banks as a run
 * proceeds. Reads and writes share one splitting loop, and set_bank skips the hardware call when
 * the cached bank already matches. The cache lives in the display state, so a bank switched by
 * other means has to be followed by a reset.
 */
#include "engine/display/banks.h"

#include <algorithm>

#include "engine/display/display_state.h"
#include "engine/display/hw/bank_routines.h"
#include "engine/display/hw/video_memory.h"

namespace engine {
namespace {

// Calls `move(window_offset, done, n)` for each piece of a run, one per bank.
template <class Move>
void in_bank_pieces(uint32_t address, std::size_t count, Move move) {
    std::size_t done = 0;
    while (done < count) {
        const uint32_t at = address + static_cast<uint32_t>(done);
        const uint32_t offset = at & 0xFFFF;
        // A run of 32 bytes at 1FFF0h becomes 16 bytes at offset FFF0h of bank 1, then 16 at
        // offset 0 of bank 2.
        const std::size_t n = std::min<std::size_t>(hw::window_size - offset, count - done);
        set_bank(static_cast<int32_t>(at >> 16));
        move(static_cast<uint16_t>(offset), done, n);
        done += n;
    }
}

}  // namespace

void select_bank_routine(int16_t adapter) {
    BankState& banks = display_state().banks;
    if (hw::has_bank_routine(adapter)) banks.routine = adapter;
    banks.current = -1;
}

void set_bank(int32_t bank) {
    BankState& banks = display_state().banks;
    if (bank == banks.current) return;
    banks.current = bank;
    hw::run_bank_routine(banks.routine, bank, banks.vesa_multiplier);
}

void reset_bank_selection() {
    display_state().banks.current = -1;
    // Without the -1 above, a cached bank 0 would make this call return without touching the
    // hardware.
    set_bank(0);
}

void write_video(uint32_t address, const uint8_t* data, std::size_t count) {
    in_bank_pieces(address, count, [&](uint16_t offset, std::size_t done, std::size_t n) {
        hw::write_window(hw::graphics_segment, offset, data + done, n);
    });
}

void read_video(uint32_t address, uint8_t* out, std::size_t count) {
    in_bank_pieces(address, count, [&](uint16_t offset, std::size_t done, std::size_t n) {
        hw::read_window(hw::graphics_segment, offset, out + done, n);
    });
}

}  // namespace engine
