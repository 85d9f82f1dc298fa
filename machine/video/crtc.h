#pragma once
// A CRT controller (index port 3D4h or 3B4h, data at index + 1): the display
// start, the line offset and the cursor; and the input status register whose
// retrace bits move on as it is read, so that waits for retrace end.
#include <array>
#include <cstdint>

namespace machine::video {

class Crtc {
public:
    static constexpr uint8_t register_count = 0x19;

    uint8_t index = 0;
    // 08h preset row scan, 0Ah/0Bh cursor start/end, 0Ch/0Dh start address,
    // 0Eh/0Fh cursor location, 13h offset; the rest is timing.
    std::array<uint8_t, register_count> regs{};
    // Offset bit 8, for the wide lines of the direct-colour modes (an
    // extended register on real boards).
    uint8_t offset_high = 0;

    static bool is_standard(uint8_t i) { return i < register_count; }
    uint32_t start_address() const { return static_cast<uint32_t>(regs[0x0C]) << 8 | regs[0x0D]; }
    uint32_t offset() const { return static_cast<uint32_t>(offset_high & 1) << 8 | regs[0x13]; }
    uint8_t preset_row_scan() const { return regs[0x08] & 0x1F; }
};

// Successive reads see display time, then vertical retrace, then display again.
class RetraceClock {
public:
    // Bit 3 vertical retrace, bit 0 display disabled (the colour cards' status).
    uint8_t colour_status();
    // Bit 7 the vertical sync of a Hercules card (low during retrace), bit 3
    // video, bit 0 horizontal drive.
    uint8_t hercules_status();
    // An MDA: bit 7 never moves.
    uint8_t mda_status();

private:
    bool in_retrace();
    uint32_t reads_ = 0;
};

}  // namespace machine::video
