#pragma once
// What display hardware the PC has: the adapter families and, on a VGA, the
// super-VGA chipset, as the probes would find them; read from the
// configuration (hw/configured_adapter.h says why).
#include <cstdint>

#include "engine/base/chipsets.h"

namespace engine {

enum AdapterType : uint8_t {
    adapter_none = 0,
    adapter_mda = 1,
    adapter_cga = 2,
    adapter_ega = 3,
    adapter_mcga = 4,
    adapter_vga = 5,
    adapter_hercules = 0x80,
    adapter_hercules_plus = 0x81,
    adapter_incolor = 0x82,
};

enum DisplayType : uint8_t {
    display_none = 0,
    display_monochrome = 1,
    display_cga_colour = 2,
    display_ega_colour = 3,
    display_analog_monochrome = 4,
    display_analog_colour = 5,
};

struct AdapterFamily {
    uint8_t primary_adapter;
    uint8_t primary_display;
    uint8_t secondary_adapter;
    uint8_t secondary_display;
};

AdapterFamily identify_adapters();
// The chipset code (0 to 14 with a mode table, 144 to 149 recognised without
// one, 255 none); found on the first call and kept. Every call puts the bank
// routine of that code in force.
int16_t detect_chipset();
// Video memory found by the last detection: 0 none, 1 256 KB, 2 512 KB, 3 1 MB.
uint8_t video_memory_code();

}  // namespace engine
