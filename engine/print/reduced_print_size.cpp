/*
 * Works out how large a picture will print by running the page mapping once as a trial, and passes
 * that size on through a callback to the general offer_reduced_size.
 */
#include "engine/print/reduced_print_size.h"

#include <algorithm>

#include "engine/base/reduced_picture.h"
#include "engine/print/raster.h"

namespace engine {

void offer_reduced_size(const Reader& reader, PrintJob& job, const PixelRect& placement, ImageHeader& picture,
                        const PageHeader& page) {
    offer_reduced_size(reader, job.scale_mode, CropEdges::of(job.crop), picture, [&]() -> std::optional<WantedSize> {
        // The mapping gets a copy, since placement is const.
        PixelRect trial = placement;
        PixelRect scaled{};
        const bool mapped = prepare_maps(job, trial, scaled, picture, page) != 0;
        // Only the size is wanted, so the maps go whether or not mapping succeeded.
        free_maps();
        if (!mapped) return std::nullopt;
        // Whatever the rotation, the larger side of the printed picture both ways.
        const int16_t side = std::max(scaled.rows, scaled.cols);
        return WantedSize{side, side};
    });
}

}  // namespace engine
