#pragma once
// Which part of a picture a crop names: its edges checked against the picture
// and corrected where wrong, the code of each correction recorded in the
// job's result. A crop spans at least two rows (columns), unless the picture
// has only one.
#include <cstdint>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/base/pixel_rect.h"

namespace engine {

// Where a view job and a print job read a crop differently.
struct CropRule {
    // -1 as the first row (column) is the picture's first, without a code;
    // otherwise it is an edge outside the picture.
    bool unset_first_is_picture_edge;
    // A crop too narrow (or turned round) starts again at the first row
    // (column) and is widened to the last; otherwise it only is widened.
    bool narrow_crop_starts_again;
};
constexpr CropRule view_crop_rule{.unset_first_is_picture_edge = false, .narrow_crop_starts_again = false};
constexpr CropRule print_crop_rule{.unset_first_is_picture_edge = true, .narrow_crop_starts_again = true};

// The six fields of a crop, wherever a job keeps them.
struct CropEdges {
    int16_t& top;
    int16_t& bottom;
    int16_t& left;
    int16_t& right;
    int16_t& rows;
    int16_t& cols;

    static CropEdges of(PixelRect& crop) {
        return {crop.top, crop.bottom, crop.left, crop.right, crop.rows, crop.cols};
    }
    static CropEdges of(JobContext& job) {
        return {job.crop_top, job.crop_bottom, job.crop_left, job.crop_right, job.crop_rows, job.crop_cols};
    }
};

// The rows (code 8), then the columns (code 7): -1 as the last row (column)
// is the picture's last, an edge outside the picture or a crop too narrow is
// corrected (a first edge past the picture to 0). Then the crop's size, and for a picture stored bottom row first
// its rows turned into file order.
void apply_crop_rule(CropEdges crop, const ImageHeader& picture, const CropRule& rule, int16_t& result);

}  // namespace engine
