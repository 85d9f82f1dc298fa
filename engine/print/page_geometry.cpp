#include "engine/print/page_geometry.h"

#include "engine/base/crop_rule.h"
#include "engine/base/result_codes.h"

namespace engine {
namespace {

int16_t narrow(int32_t value) { return static_cast<int16_t>(value); }

int32_t dots(int32_t dpi, int32_t hundredths) { return dpi * hundredths / 100; }

// One axis of the window on the page: its edges in hundredths of an inch
// (far edge -1: the page's edge), the page's size that way in dots, and the
// codes of the two edges.
struct WindowAxis {
    int16_t near_edge;
    int16_t far_edge;
    int32_t page_dots;
    ResultCode near_code;
    ResultCode far_code;
};

struct PlacedAxis {
    int16_t first;
    int16_t last;
};

// The near edge, then the far edge; an edge off the page is corrected.
PlacedAxis place_axis(int32_t dpi, const WindowAxis& axis, int16_t& result) {
    const int32_t size = axis.page_dots;
    int32_t a = dots(dpi, axis.near_edge);
    if (a < 0 || a > size - 1) {
        result = axis.near_code;
        a = 0;
    }
    int32_t b = (axis.far_edge == -1 ? size : dots(dpi, axis.far_edge)) - 1;
    if (b < 0 || b > size - 1 || a >= b) {
        result = axis.far_code;
        b = size - 1;
    }
    return {narrow(a), narrow(b)};
}

bool valid_rotation(int16_t rotation) { return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270; }

}  // namespace

void page_geometry(PrintJob& job, PixelRect& placement, PageHeader& page) {
    const int32_t width = int32_t{job.dpi} * job.paper_width / 10;
    const int32_t height = int32_t{job.dpi} * job.paper_height / 10;
    page = PageHeader{};
    page.width = narrow(width);
    page.height = narrow(height);
    page.source_width = job.dpi;
    page.source_height = job.dpi;
    page.bits_per_pixel = job.output_bits;
    page.planes = 1;

    const PlacedAxis across =
        place_axis(job.dpi, {job.win_left, job.win_right, width, rc_win_left, rc_win_right}, job.result);
    const PlacedAxis down =
        place_axis(job.dpi, {job.win_top, job.win_bottom, height, rc_win_top, rc_win_bottom}, job.result);
    placement.left = across.first;
    placement.right = across.last;
    placement.top = down.first;
    placement.bottom = down.last;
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
    apply_crop_rule(CropEdges::of(job.crop), picture, print_crop_rule, job.result);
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
