/*
 * Gives native callbacks far addresses and runs them by address. The address encodes the slot
 * number, so place() and call() do the same arithmetic in opposite directions. Removal empties a
 * slot without erasing it, which keeps the other addresses valid until place() reuses the gap.
 */
#include "machine/mouse/native_routines.h"

namespace machine {
namespace {

// The routines live in a reserved stretch of the system ROM segment.
constexpr uint16_t routine_segment = 0xF000;
constexpr uint16_t first_offset = 0xE000;
constexpr uint16_t slot_stride = 0x10;
constexpr std::size_t slot_count = 0x100;

}  // namespace

FarAddress NativeRoutines::place(NativeRoutine routine) {
    std::size_t slot = 0;
    while (slot < slots_.size() && slots_[slot]) ++slot;
    if (slot == slots_.size()) {
        // With all 256 slots taken the result is 0000:0000, whose segment call() refuses.
        if (slots_.size() == slot_count) return FarAddress{};
        slots_.emplace_back();
    }
    slots_[slot] = std::move(routine);
    // Slot 2 becomes F000:E020, and the last slot, 255, ends at offset EFF0h, still within 16
    // bits.
    return FarAddress{routine_segment, static_cast<uint16_t>(first_offset + slot * slot_stride)};
}

void NativeRoutines::remove(FarAddress address) {
    if (address.segment != routine_segment || address.offset < first_offset) return;
    const std::size_t slot = (address.offset - first_offset) / slot_stride;
    if (slot < slots_.size()) slots_[slot] = nullptr;
}

bool NativeRoutines::call(FarAddress address, Regs& regs) const {
    if (address.segment != routine_segment || address.offset < first_offset) return false;
    if ((address.offset - first_offset) % slot_stride != 0) return false;
    const std::size_t slot = (address.offset - first_offset) / slot_stride;
    if (slot >= slots_.size() || !slots_[slot]) return false;
    // A copy: the routine may remove itself while it runs.
    NativeRoutine routine = slots_[slot];
    routine(regs);
    return true;
}

}  // namespace machine
