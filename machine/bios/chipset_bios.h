#pragma once
// The chipsets' own BIOS functions: Video Seven (AH=6Fh), Everex (AX=7000h
// and the mode set AX=0070h BX), Chips and Technologies (AH=5Fh).
#include "machine/regs.h"

namespace machine {
class Machine;
}

namespace machine::bios {

class VideoBios;

// True when the call was one of the configured chipset's functions.
bool chipset_call(Machine& machine, VideoBios& bios, Regs& regs);

}  // namespace machine::bios
