#pragma once
// Setting a video mode the way the video BIOS does: through the adapter's
// ports, its memory and the BIOS data area.
#include "machine/bios/video_modes.h"

namespace machine {
class Machine;
}

namespace machine::bios {

// False, with nothing changed, when the adapter lacks the memory for the mode.
// Unless `keep_memory`, the mode's memory is cleared.
bool set_video_mode(Machine& machine, const VideoMode& mode, bool keep_memory);

}  // namespace machine::bios
