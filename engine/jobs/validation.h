#pragma once
// Checks of a parsed job against the video mode (screen window, adapter,
// background colour) and against the picture (crop), correcting what is wrong
// and recording the code of each correction.
#include "engine/base/image_header.h"
#include "engine/base/job_context.h"

namespace engine {

// Width, height and bits per pixel of an engine video mode; false for a mode
// that view jobs do not take.
struct ModeGeometry {
    int16_t width;
    int16_t height;
    int16_t bits_per_pixel;
};
bool view_mode_geometry(int16_t mode, ModeGeometry* geometry);

void validate_screen(JobContext& job, PixelRect& window, ScreenHeader& screen);
void validate_crop(JobContext& job, const ImageHeader& image);

}  // namespace engine
