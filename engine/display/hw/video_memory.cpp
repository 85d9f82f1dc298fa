/*
 * Moves bytes between C++ memory and a real-mode segment through the machine's memory calls,
 * splitting block runs so that offsets wrap within the 64K window.
 */
#include "engine/display/hw/video_memory.h"

#include <algorithm>
#include <array>

#include "machine/machine.h"
#include "machine/regs.h"

namespace engine::hw {
namespace {

// Calls `move(offset, done, n)` for each piece of a run that wraps at the end
// of the window.
template <class Move>
void in_window_pieces(uint16_t offset, std::size_t count, Move move) {
    std::size_t done = 0;
    // Stays below window_size, so room is at least 1 and each pass makes progress. It is 32 bits
    // wide like window_size, which does not fit in 16.
    uint32_t at = offset;
    while (done < count) {
        // At offset FFF0h with count 20h, room is 10h: the first piece moves 10h bytes there, the
        // second the other 10h at offset 0.
        const std::size_t room = window_size - at;
        const std::size_t n = std::min(room, count - done);
        move(static_cast<uint16_t>(at), done, n);
        done += n;
        at = 0;
    }
}

}  // namespace

void write_window(uint16_t segment, uint16_t offset, const uint8_t* data, std::size_t count) {
    in_window_pieces(offset, count, [&](uint16_t at, std::size_t done, std::size_t n) {
        machine::pc().write_block(machine::linear(segment, at), data + done, n);
    });
}

void read_window(uint16_t segment, uint16_t offset, uint8_t* out, std::size_t count) {
    in_window_pieces(offset, count, [&](uint16_t at, std::size_t done, std::size_t n) {
        machine::pc().read_block(machine::linear(segment, at), out + done, n);
    });
}

void fill_window(uint16_t segment, uint16_t offset, uint8_t value, std::size_t count) {
    std::array<uint8_t, 1024> run;
    run.fill(value);
    while (count > 0) {
        const std::size_t n = std::min(count, run.size());
        write_window(segment, offset, run.data(), n);
        // The cast wraps between pieces as write_window does within one: FE00h + 400h goes on at
        // 0200h.
        offset = static_cast<uint16_t>(offset + n);
        count -= n;
    }
}

uint8_t read_window_byte(uint16_t segment, uint16_t offset) {
    return machine::pc().read8(machine::linear(segment, offset));
}

void write_window_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    machine::pc().write8(machine::linear(segment, offset), value);
}

}  // namespace engine::hw
