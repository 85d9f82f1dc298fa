#pragma once
// The video set-up of a view job: mode switch, screen description, palette.
#include <cstdint>
#include <span>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"

namespace engine {

// Switches the mode when `set_mode` is 1, fills the ScreenHeader, chooses and
// loads the palette and runs the optional steps. Returns 1, or 0 with the
// job's result set to 2 (the mode could not be set) or 80 (no memory).
int prepare_screen(JobContext& job, const ImageHeader& image, ScreenHeader& screen);

// Fills the whole screen of a 15- or 24-bit mode with the background colour.
// False when no line buffer was obtained.
bool fill_screen_background(const JobContext& job, const ScreenHeader& screen);

// The 576-byte buffer of the text writer on 16-colour screens; empty when none.
std::span<uint8_t> text_writer_buffer();
void release_text_writer_buffer();

}  // namespace engine
