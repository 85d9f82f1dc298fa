#pragma once
// The display hardware this PC was configured with. Adapter detection takes
// this shortcut instead of probing ports and BIOS signatures: the emulated
// adapter is exactly the configured one, so the configuration gives the same
// families, chipset and memory the probes would find on that hardware. This
// is the one place the engine reads the configuration for it.
#include "machine/machine.h"

namespace engine::hw {

const machine::VideoConfig& configured_video();

}  // namespace engine::hw
