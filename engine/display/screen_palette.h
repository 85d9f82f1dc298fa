#pragma once
// The palette a new screen shows: the picture's own or the standard one, in
// the ScreenHeader and, where the adapter has them, in the palette registers
// and the DAC.
#include "engine/base/image_header.h"
#include "engine/base/job_context.h"

namespace engine {

// Chooses and loads the palette for the job's screen (already described in
// `screen`). False when a BIOS call could not be given its buffer.
bool set_up_palette(JobContext& job, const ImageHeader& image, ScreenHeader& screen);

// Palette entry that shows back_color: back_color - 256 from 256 on.
int background_entry(int back_color);

}  // namespace engine
