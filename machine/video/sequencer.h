#pragma once
// The VGA sequencer (ports 3C4h index, 3C5h data): which planes a CPU write
// reaches and how CPU addresses map onto the planes.
#include <array>
#include <cstdint>

namespace machine::video {

class Sequencer {
public:
    static constexpr uint8_t register_count = 5;

    uint8_t index = 0;
    // 00h reset, 01h clocking mode, 02h map mask, 03h character map select,
    // 04h memory mode.
    std::array<uint8_t, register_count> regs{0x03, 0x00, 0x0F, 0x00, 0x06};

    static bool is_standard(uint8_t i) { return i < register_count; }
    uint8_t map_mask() const { return regs[2] & 0x0F; }
    // Memory mode bit 3: address bits 0-1 select the plane (mode 13h and the
    // packed super-VGA modes).
    bool chain4() const { return regs[4] & 0x08; }
};

}  // namespace machine::video
