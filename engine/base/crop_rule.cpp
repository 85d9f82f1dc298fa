#include "engine/base/crop_rule.h"

#include "engine/base/result_codes.h"

namespace engine {
namespace {

int16_t narrow(int32_t value) { return static_cast<int16_t>(value); }

// One row (column) is a crop only of a picture one row (column) high (wide).
bool too_narrow(int32_t first, int32_t last, int32_t extent) { return first > last || (first == last && extent > 1); }

void apply_to_axis(int16_t& first, int16_t& last, int32_t extent, ResultCode code, const CropRule& rule,
                   int16_t& result) {
    if (rule.unset_first_is_picture_edge && first == -1) first = 0;
    if (last == -1) last = narrow(extent - 1);
    const bool first_refused =
        first < 0 || first >= extent || (rule.narrow_crop_starts_again && too_narrow(first, last, extent));
    if (first_refused) {
        result = code;
        first = 0;
    }
    // Checked whatever the first edge was: a last row past the picture would
    // have rows read that the file does not hold.
    if (last >= extent || too_narrow(first, last, extent)) {
        result = code;
        last = narrow(extent - 1);
    }
}

}  // namespace

void apply_crop_rule(CropEdges crop, const ImageHeader& picture, const CropRule& rule, int16_t& result) {
    const int32_t height = picture.height;
    apply_to_axis(crop.top, crop.bottom, height, rc_crop_rows, rule, result);
    apply_to_axis(crop.left, crop.right, picture.width, rc_crop_cols, rule, result);
    crop.rows = narrow(int32_t{crop.bottom} - crop.top + 1);
    crop.cols = narrow(int32_t{crop.right} - crop.left + 1);
    if (picture.bottom_up) {
        const int16_t top = crop.top;
        crop.top = narrow(height - 1 - crop.bottom);
        crop.bottom = narrow(height - 1 - top);
    }
}

}  // namespace engine
