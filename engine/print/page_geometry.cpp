#include "engine/print/page_geometry.h"

#include "engine/base/result_codes.h"

namespace engine {
namespace {

int16_t narrow(int32_t value) { return static_cast<int16_t>(value); }

int32_t dots(int32_t dpi, int32_t hundredths) { return dpi * hundredths / 100; }

// One axis of the window: the near edge, then the far edge (-1 the page's edge).
void place_axis(int32_t dpi, int16_t near_edge, int16_t far_edge, int32_t size, int16_t near_code, int16_t far_code,
                int16_t& result, int16_t& first, int16_t& last) {
    int32_t a = dots(dpi, near_edge);
    if (a < 0 || a > size - 1) {
        result = near_code;
        a = 0;
    }
    int32_t b = (far_edge == -1 ? size : dots(dpi, far_edge)) - 1;
    if (b < 0 || b > size - 1 || a >= b) {
        result = far_code;
        b = size - 1;
    }
    first = narrow(a);
    last = narrow(b);
}

// Rows or columns of the source: defaults, checks and corrections.
// A crop spans at least two rows (columns), unless the picture has only one.
bool too_narrow(int16_t first, int16_t last, int16_t size) { return first > last || (first == last && size > 1); }

void clip_axis(int16_t& first, int16_t& last, int16_t size, int16_t code, int16_t& result) {
    if (first == -1) first = 0;
    if (last == -1) last = narrow(size - 1);
    if (first < 0 || too_narrow(first, last, size)) {
        result = code;
        first = 0;
    }
    if (last >= size || too_narrow(first, last, size)) {
        result = code;
        last = narrow(size - 1);
    }
}

bool valid_rotation(int16_t rotation) { return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270; }

}  // namespace

void page_geometry(PrintJob& job, PrintRect& placement, PageHeader& page) {
    const int32_t width = int32_t{job.dpi} * job.paper_width / 10;
    const int32_t height = int32_t{job.dpi} * job.paper_height / 10;
    page = PageHeader{};
    page.width = narrow(width);
    page.height = narrow(height);
    page.source_width = job.dpi;
    page.source_height = job.dpi;
    page.bits_per_pixel = job.output_bits;
    page.planes = 1;

    place_axis(job.dpi, job.win_left, job.win_right, width, rc_win_left, rc_win_right, job.result, placement.left,
               placement.right);
    place_axis(job.dpi, job.win_top, job.win_bottom, height, rc_win_top, rc_win_bottom, job.result, placement.top,
               placement.bottom);
    placement.compute_size();

    const int32_t top_strip = dots(job.dpi, job.top_margin);
    if (placement.top < top_strip && placement.rows < top_strip) {
        job.result = rc_margin;
        job.top_margin = 53;
    }
    const int32_t left_strip = dots(job.dpi, job.left_margin);
    if (placement.left < left_strip && placement.cols < left_strip) {
        job.result = rc_margin;
        job.left_margin = 33;
    }
}

void clip_crop(const ImageHeader& picture, PrintJob& job) {
    PrintRect& crop = job.crop;
    clip_axis(crop.top, crop.bottom, picture.height, rc_crop_rows, job.result);
    if (picture.bottom_up) {
        const int16_t old_top = crop.top;
        crop.top = narrow(picture.height - crop.bottom - 1);
        crop.bottom = narrow(picture.height - old_top - 1);
    }
    clip_axis(crop.left, crop.right, picture.width, rc_crop_cols, job.result);
    crop.compute_size();
    // A picture that gives no resolution keeps the job's own.
    if (job.use_image_dpi && picture.source_width == picture.source_height && picture.source_width > 0)
        job.dpi = picture.source_width;
    check_rotation(job.rotation, job.result);
}

void check_rotation(int16_t& rotation, int16_t& result) {
    if (valid_rotation(rotation)) return;
    result = rc_rotation;
    rotation = 0;
}

}  // namespace engine
