#include "engine/print/reduced_print_size.h"

#include <algorithm>

#include "engine/print/raster.h"

namespace engine {

void offer_reduced_size(const Reader& reader, PrintJob& job, const PrintRect& placement, ImageHeader& picture,
                        const PageHeader& page) {
    const PrintRect& crop = job.crop;
    const bool whole = crop.top == 0 && crop.left == 0 && crop.bottom == picture.height - 1 &&
                       crop.right == picture.width - 1;
    // One pixel a dot (/SO) prints the stored pixels themselves.
    if (!reader.reduce || !whole || job.scale_mode == scale_size_to_size) return;
    PrintRect trial = placement;
    PrintRect scaled{};
    const bool mapped = prepare_maps(job, trial, scaled, picture, page) != 0;
    free_maps();
    const int16_t side = std::max(scaled.rows, scaled.cols);
    if (!mapped || !reader.reduce(picture, side, side)) return;
    job.crop.bottom = static_cast<int16_t>(picture.height - 1);
    job.crop.right = static_cast<int16_t>(picture.width - 1);
    job.crop.rows = picture.height;
    job.crop.cols = picture.width;
}

}  // namespace engine
