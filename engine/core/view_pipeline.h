#pragma once
// The view jobs run by the view entries once the command string is parsed:
// choose the reader, set up the screen, and stream the picture row by row
// through the conversion to the row writers.
#include <cstdint>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"

namespace engine {

void view_job(JobContext& job);        // QV_ANY: every format
void view_job_short(JobContext& job);  // QV_PCX, QV_DCX: memory images and PCX
void clear_job(JobContext& job);       // QV_CLEAR: fill the window

// The format code of the reader that accepts the job's file, or 0.
int16_t select_reader(JobContext& job, ImageHeader& image);

// Writes one converted line as screen row `row` (mirrored for bottom-up
// pictures); `plane_stride` is read for planar lines only.
void output_line(int16_t row, const PixelRect& window, const ImageHeader& image, const ScreenHeader& screen,
                 const uint8_t* line, int plane_stride, int pitch, const JobContext& job);
// Writes every row of the window in the background colour; `work` holds at
// least 3 x cols and 4 x ((cols + 7) / 8 + 1) bytes.
void fill_background(const PixelRect& window, const ImageHeader& image, const ScreenHeader& screen, uint8_t* work,
                     int pitch, JobContext& job);
// Lets the user move over the panning page with the keyboard.
void pan_view(JobContext& job);

}  // namespace engine
