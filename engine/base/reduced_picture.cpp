/*
 * Lets a reader shrink the picture before decoding, then sets the crop's edges and size from the
 * header the reader changed.
 */
#include "engine/base/reduced_picture.h"

#include "engine/base/job_context.h"

namespace engine {
namespace {

bool crop_is_whole_picture(const CropEdges& crop, const ImageHeader& picture) {
    // Edges are inclusive, so a picture 640 wide is whole when right is 639.
    return crop.top == 0 && crop.left == 0 && crop.bottom == picture.height - 1 && crop.right == picture.width - 1;
}

}  // namespace

void offer_reduced_size(const Reader& reader, int16_t scale_mode, CropEdges crop, ImageHeader& picture,
                        const std::function<std::optional<WantedSize>()>& wanted) {
    // These tests come first so that `wanted`, which tries the maps, runs only when its answer can
    // be used.
    if (!reader.reduce || !crop_is_whole_picture(crop, picture) || scale_mode == scale_size_to_size) return;
    const std::optional<WantedSize> size = wanted();
    if (!size || !reader.reduce(picture, size->cols, size->rows)) return;
    crop.bottom = static_cast<int16_t>(picture.height - 1);
    crop.right = static_cast<int16_t>(picture.width - 1);
    crop.rows = picture.height;
    crop.cols = picture.width;
}

}  // namespace engine
