#include "engine/display/hw/hercules.h"

#include <array>

#include "engine/display/hw/ports.h"
#include "engine/display/hw/video_memory.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace engine::hw {
namespace {

constexpr uint8_t graphics_display_on = 0x0A;
constexpr uint16_t page_bytes = 0x8000;

// BIOS data area from 0040:0049: mode 6, 80 columns, page size 8000h, page
// start, eight cursor positions, cursor type and active page all 0, CRTC port
// 03B4h, mode control 0Ah, palette 0.
constexpr std::array<uint8_t, 30> bios_data{
    0x06, 0x50, 0x00, 0x00, 0x80, 0x00, 0x00,                          // mode, columns, page size, start
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                     // cursor positions
    0x00, 0x00, 0x00,                                                    // cursor type, active page
    0xB4, 0x03, graphics_display_on, 0x00,                              // CRTC port, mode control, palette
};

struct CrtcPair {
    uint8_t index;
    uint8_t value;
};
// 720 x 348 timing: 45 character columns of 16 dots, 87 rows of 4 scan lines.
constexpr std::array<CrtcPair, 9> graphics_timing{{
    {0x00, 0x35}, {0x01, 0x2D}, {0x02, 0x2E}, {0x03, 0x07}, {0x04, 0x5B},
    {0x05, 0x02}, {0x06, 0x57}, {0x07, 0x57}, {0x09, 0x03},
}};

}  // namespace

void hercules_graphics_on() {
    fill_window(mono_segment, 0, 0, page_bytes);
    machine::pc().write_block(machine::linear(0x0040, 0x0049), bios_data.data(), bios_data.size());
    out_port(hercules_configuration, 0x01);  // allow graphics
    out_port(mono_mode_control, 0x00);   // display off while the timing changes
    for (const CrtcPair& pair : graphics_timing) write_indexed(mono_crtc_index, pair.index, pair.value);
    out_port(mono_mode_control, graphics_display_on);
}

}  // namespace engine::hw
