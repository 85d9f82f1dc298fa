#pragma once
// The VESA BIOS extension (interrupt 10h, AH=4Fh) of the VESA adapter:
// controller and mode information, mode set, current mode and the two
// memory windows. Every success answers AX=004Fh, a failure 014Fh; functions
// it does not have leave the registers unchanged.
#include "machine/regs.h"

namespace machine {
class Machine;
}

namespace machine::bios {

class VideoBios;

constexpr uint8_t vesa_function = 0x4F;
constexpr uint16_t vesa_success = 0x004F;

void vesa_call(Machine& machine, VideoBios& bios, Regs& regs);

}  // namespace machine::bios
