#pragma once
// Switching the video mode and describing a mode's screen.
#include <cstdint>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"

namespace engine {

// Sets engine mode `mode` with the BIOS call of `adapter`'s column; records it
// as the current mode. Returns 1 when the mode is set, 0 when the adapter has
// no such mode or its BIOS refuses it.
int set_video_mode(int16_t adapter, int16_t mode);
// Width, height and depth of the job's mode on its adapter, without touching
// the hardware.
void describe_screen(const JobContext& job, ScreenHeader& screen);

}  // namespace engine
