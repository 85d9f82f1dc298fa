#pragma once
// The view jobs run by the view entries once the command string is parsed:
// choose the reader, set up the screen, and stream the picture row by row
// through the conversion to the row writers.
#include <cstdint>
#include <span>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/display/conversion/conversion.h"

namespace engine {

void view_job(JobContext& job);        // QV_ANY: every format
void view_job_short(JobContext& job);  // QV_PCX, QV_DCX: memory images and PCX
void clear_job(JobContext& job);       // QV_CLEAR: fill the window

// The format code of the reader that accepts the job's file, or 0.
int16_t select_reader(JobContext& job, ImageHeader& image);

// Where the rows of a view go: the window on the screen (or in the memory
// image being written), the screen, its row length in pixels, and whether the
// rows come bottom-up, to be drawn mirrored.
struct RowTarget {
    const PixelRect& window;
    const ScreenHeader& screen;
    int pitch;
    bool bottom_up;
};

// Writes one converted line as row `row` of the target.
void output_line(const JobContext& job, const RowTarget& target, int16_t row, const ConvertedLine& line);
// Writes every row of the window, top down, in the background colour; `work`
// holds at least 3 x cols and 4 x ((cols + 7) / 8 + 1) bytes, and a shorter
// one draws nothing.
void fill_background(JobContext& job, const PixelRect& window, const ScreenHeader& screen, int pitch,
                     std::span<uint8_t> work);
// Lets the user move over the panning page with the keyboard.
void pan_view(JobContext& job);

}  // namespace engine
