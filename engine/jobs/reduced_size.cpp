/*
 * Runs the screen conversion once as a trial, only to learn the output size that the reader is
 * then offered.
 */
#include "engine/jobs/reduced_size.h"

#include "engine/base/reduced_picture.h"
#include "engine/display/conversion/conversion.h"

namespace engine {

void offer_reduced_size(const Reader& reader, JobContext& job, const PixelRect& window, ImageHeader& image,
                        const ScreenHeader& screen) {
    offer_reduced_size(reader, job.scale_mode, CropEdges::of(job), image, [&]() -> std::optional<WantedSize> {
        PixelRect trial = window;
        OutputSize size{};
        const bool mapped = prepare_conversion(job, trial, size, image, screen) != 0;
        // Released whether or not the mapping worked, because the view prepares its own conversion
        // afterwards.
        finish_conversion();
        if (!mapped) return std::nullopt;
        return WantedSize{size.cols, size.rows};
    });
}

}  // namespace engine
