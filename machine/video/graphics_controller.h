#pragma once
// The VGA graphics controller (ports 3CEh index, 3CFh data): how CPU reads and
// writes combine with the latches, and where the memory window lies.
#include <array>
#include <cstdint>

namespace machine::video {

class GraphicsController {
public:
    static constexpr uint8_t register_count = 9;

    uint8_t index = 0;
    // 00h set/reset, 01h enable set/reset, 02h colour compare, 03h data rotate
    // and function, 04h read map select, 05h mode, 06h miscellaneous, 07h colour
    // don't care, 08h bit mask.
    std::array<uint8_t, register_count> regs{0, 0, 0, 0, 0, 0x10, 0x0E, 0x0F, 0xFF};

    static bool is_standard(uint8_t i) { return i < register_count; }

    uint8_t set_reset() const { return regs[0] & 0x0F; }
    uint8_t enable_set_reset() const { return regs[1] & 0x0F; }
    uint8_t colour_compare() const { return regs[2] & 0x0F; }
    uint8_t rotate_count() const { return regs[3] & 0x07; }
    // 0 replace, 1 AND, 2 OR, 3 XOR with the latches.
    uint8_t function() const { return (regs[3] >> 3) & 0x03; }
    uint8_t read_map() const { return regs[4] & 0x03; }
    uint8_t write_mode() const { return regs[5] & 0x03; }
    bool colour_compare_read() const { return regs[5] & 0x08; }
    bool graphics() const { return regs[6] & 0x01; }
    uint8_t colour_dont_care() const { return regs[7] & 0x0F; }
    uint8_t bit_mask() const { return regs[8]; }

    // The CPU window the memory map field selects.
    uint32_t window_start() const;
    uint32_t window_size() const;
};

inline uint32_t GraphicsController::window_start() const {
    switch ((regs[6] >> 2) & 3) {
        case 0:
        case 1: return 0xA0000;
        case 2: return 0xB0000;
        default: return 0xB8000;
    }
}

inline uint32_t GraphicsController::window_size() const {
    switch ((regs[6] >> 2) & 3) {
        case 0: return 0x20000;
        case 1: return 0x10000;
        default: return 0x8000;
    }
}

}  // namespace machine::video
