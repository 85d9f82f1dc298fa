#pragma once
// One bank routine per chipset: the port sequence (or VESA call) that puts
// 64 KiB bank `bank` of video memory into the A000h window.
#include <cstdint>

namespace engine::hw {

// True for the adapter codes that have a routine: 0 to 5 and 7 to 14.
bool has_bank_routine(int16_t adapter);
// Runs the routine of `adapter`; codes without one do nothing. The VESA
// routine moves windows A and B by `vesa_multiplier` granules per bank.
void run_bank_routine(int16_t adapter, int32_t bank, uint16_t vesa_multiplier);

}  // namespace engine::hw
