#pragma once
// The hand-over slots in low memory: four words at each of 0000:0180,
// 0000:0188, 0000:0190 and 0000:01E0, where another program leaves extended or
// expanded memory it hands over. Word 0 holds the slot's own offset while the
// slot is in use, word 2 is not read, word 4 the kind of memory, word 6 the
// handle.
#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace machine::memory {

constexpr std::array<uint16_t, 4> handover_slot_offsets{0x0180, 0x0188, 0x0190, 0x01E0};

namespace handover_kind {
constexpr uint16_t extended = 1;
constexpr uint16_t expanded = 2;
}  // namespace handover_kind

struct HandoverSlot {
    uint16_t tag = 0;  // the slot's offset when in use
    uint16_t spare = 0;
    uint16_t kind = 0;
    uint16_t handle = 0;

    bool in_use(uint16_t offset) const { return tag == offset; }
};

inline HandoverSlot read_handover_slot(Machine& machine, uint16_t offset) {
    return HandoverSlot{machine.read16(offset), machine.read16(offset + 2u), machine.read16(offset + 4u),
                        machine.read16(offset + 6u)};
}

inline void write_handover_slot(Machine& machine, uint16_t offset, const HandoverSlot& slot) {
    machine.write16(offset, slot.tag);
    machine.write16(offset + 2u, slot.spare);
    machine.write16(offset + 4u, slot.kind);
    machine.write16(offset + 6u, slot.handle);
}

}  // namespace machine::memory
