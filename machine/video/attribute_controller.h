#pragma once
// The attribute controller (port 3C0h index and data through a flip-flop,
// 3C1h read): the 16 palette registers, the mode control, overscan and
// panning. Reading the input status register resets the flip-flop.
#include <array>
#include <cstdint>

namespace machine::video {

class AttributeController {
public:
    static constexpr uint8_t register_count = 0x15;

    // 00h-0Fh palette, 10h mode control, 11h overscan, 12h colour plane
    // enable, 13h horizontal pixel panning, 14h colour select.
    std::array<uint8_t, register_count> regs{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                                             0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};

    // Port 3C0h write: an index (with the palette address source in bit 5)
    // or, on the next write, the data for it.
    void write(uint8_t value);
    uint8_t read_index() const { return static_cast<uint8_t>(index_ | (source_ ? 0x20 : 0)); }
    uint8_t read_data() const { return index_ < register_count ? regs[index_] : 0xFF; }
    void reset_flip_flop() { expecting_data_ = false; }

    // With the palette address source clear the CPU owns the palette and the
    // screen shows the overscan colour.
    bool display_enabled() const { return source_; }
    uint8_t overscan() const { return regs[0x11]; }
    uint8_t pixel_panning() const { return regs[0x13]; }

    // The DAC index of a 4-bit colour through the palette, plane enable and
    // colour select.
    uint8_t dac_index(uint8_t colour) const;

private:
    uint8_t index_ = 0;
    bool source_ = true;
    bool expecting_data_ = false;
};

}  // namespace machine::video
