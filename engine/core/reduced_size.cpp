/*
 * Works out how large the picture will appear, offers that size to the reader, and moves the crop
 * to the reduced picture if the reader accepts.
 */
#include "engine/core/reduced_size.h"

#include "engine/display/conversion/conversion.h"

namespace engine {
namespace {

bool crop_is_whole_picture(const JobContext& job, const ImageHeader& image) {
    return job.crop_top == 0 && job.crop_left == 0 && job.crop_bottom == image.height - 1 &&
           job.crop_right == image.width - 1;
}

}  // namespace

void offer_reduced_size(const Reader& reader, JobContext& job, const ViewWindow& window, ImageHeader& image,
                        const ScreenHeader& screen) {
    // One pixel a screen pixel (/SO) shows the stored pixels themselves.
    if (!reader.reduce || !crop_is_whole_picture(job, image) || job.scale_mode == scale_size_to_size) return;
    // The maps are built on a copy of the window just to learn the size, and released before any
    // return, so the caller must build its own afterwards.
    ViewWindow trial = window;
    OutputSize size{};
    const bool mapped = prepare_conversion(job, trial, size, image, screen) != 0;
    finish_conversion();
    if (!mapped || !reader.reduce(image, size.cols, size.rows)) return;
    // The crop's edges are inclusive: a picture reduced from 640 x 480 to 320 x 240 gets bottom
    // 239 and right 319.
    job.crop_bottom = static_cast<int16_t>(image.height - 1);
    job.crop_right = static_cast<int16_t>(image.width - 1);
    job.crop_rows = image.height;
    job.crop_cols = image.width;
}

}  // namespace engine
