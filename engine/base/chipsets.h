#pragma once
// The super-VGA chipsets by their codes, shared by detection, the mode table
// and the bank routines beneath them.
#include <cstdint>

namespace engine {

// The chipset codes, which are also the adapter codes of the mode table:
// 0 to 14 have a mode table and a bank routine (6, the Hercules column, is an
// adapter of its own); 144 to 149 are recognised without one, each by its probe.
enum ChipsetCode : int16_t {
    chipset_video7 = 0,
    chipset_paradise = 1,
    chipset_tseng3000 = 2,
    chipset_ati = 3,
    chipset_sequencer_bank = 4,
    chipset_trident = 5,
    chipset_hercules = 6,
    chipset_tseng4000 = 7,
    chipset_everex_tseng = 8,
    chipset_chips = 9,
    chipset_ahead_a = 10,
    chipset_ahead_b = 11,
    chipset_oak = 12,
    chipset_everex_trident = 13,
    chipset_vesa = 14,
    chipset_bios_bf03 = 144,
    chipset_xga = 145,
    chipset_c000_registers = 146,
    chipset_interrupt_7f = 147,
    chipset_sequencer_05 = 148,
    chipset_bios_6a00 = 149,
    no_chipset = 255,
};
constexpr int16_t last_chipset_with_table = chipset_vesa;


}  // namespace engine
