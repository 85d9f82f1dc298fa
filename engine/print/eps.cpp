#include "engine/print/eps.h"

#include <array>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/base/output_device.h"
#include "engine/base/result_codes.h"
#include "engine/print/eps_box.h"
#include "engine/print/number_output.h"
#include "engine/print/page_end.h"
#include "engine/print/postscript.h"
#include "engine/print/print_options.h"
#include "engine/print/ps_document.h"

namespace engine {
namespace {

constexpr uint32_t copy_block = 1024;

// A length in points as an exact fraction.
struct Ratio {
    int64_t num, den;
};

int64_t floor_div(int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0); }
int64_t ceil_div(int64_t n, int64_t d) { return -floor_div(-n, d); }

// Where the drawing goes: translate, then scale, and the box it covers on the
// page (points, the page's frame).
struct EpsPlacing {
    Ratio tx, ty, sx, sy;
    PointBox box;
};

// The drawing's box placed in the window as a picture is: fitted with its
// proportions kept (/SB), stretched (/SS) or at its own size (/SO), its
// top-left at the window's top-left.
EpsPlacing place_drawing(const PrintJob& job, const PixelRect& window, const PointBox& drawing, int32_t page_height) {
    const int64_t dpi = job.dpi;
    const int64_t bw = drawing.right - drawing.left, bh = drawing.top - drawing.bottom;
    // The window's size in points is cols x 72 / dpi.
    Ratio sx{int64_t{window.cols} * 72, dpi * bw};
    Ratio sy{int64_t{window.rows} * 72, dpi * bh};
    if (job.scale_mode == scale_size_to_size) {
        sx = sy = Ratio{1, 1};
    } else if (job.scale_mode == scale_best_fit) {
        // The smaller of cols / bw and rows / bh.
        if (int64_t{window.cols} * bh <= int64_t{window.rows} * bw)
            sy = sx;
        else
            sx = sy;
    }
    // The window's left and top edges in points: left x 72 / dpi, H - top x 72 / dpi.
    const Ratio left{int64_t{window.left} * 72, dpi};
    const Ratio top{int64_t{page_height} * dpi - int64_t{window.top} * 72, dpi};
    EpsPlacing at{};
    at.sx = sx;
    at.sy = sy;
    // The box's left edge lands on the window's left, its top on the window's top.
    at.tx = {left.num * sx.den - sx.num * drawing.left * dpi, dpi * sx.den};
    at.ty = {top.num * sy.den - sy.num * drawing.top * dpi, dpi * sy.den};
    const Ratio right{left.num * sx.den + sx.num * bw * dpi, dpi * sx.den};
    const Ratio bottom{top.num * sy.den - sy.num * bh * dpi, dpi * sy.den};
    at.box = {static_cast<int32_t>(floor_div(left.num, left.den)), static_cast<int32_t>(floor_div(bottom.num, bottom.den)),
              static_cast<int32_t>(ceil_div(right.num, right.den)), static_cast<int32_t>(ceil_div(top.num, top.den))};
    return at;
}

void write_ratio_pair(const Ratio& a, const Ratio& b, const char* rest) {
    constexpr int places = 4;
    output_fraction(a.num, a.den, places);
    output_write(" ");
    output_fraction(b.num, b.den, places);
    output_write(rest);
}

// A box on the landscape page, on the sheet it is laid across.
PointBox across_sheet(const PointBox& box, int32_t page_height) {
    return {page_height - box.top, box.left, page_height - box.bottom, box.right};
}

}  // namespace

bool eps_probe(std::string_view name) {
    FileHandle file = open_picture(name, ".eps");
    if (!file) return false;
    std::array<char, 3> signature{};
    if (file_read(signature.data(), 1, signature.size(), file.get()) != signature.size()) return false;
    return signature[0] == '%' && signature[1] == '!' && signature[2] == 'P';
}

void eps_copy(PrintJob& job, const PixelRect& placement) {
    const std::optional<PointBox> drawing = read_eps_bounding_box(job.file_name.view());
    FileHandle file = open_picture(job.file_name.view(), ".eps");
    if (!file) {
        job.result = rc_not_found;
        return;
    }
    BlockBuffer buffer = block_buffer(copy_block);
    if (!buffer) {
        job.result = rc_memory;
        return;
    }
    if (!output_open(job.output_name.view())) {
        job.result = rc_output;
        return;
    }
    output_raw(true);

    const int32_t page_width = points_from_tenths(job.paper_width);
    const int32_t page_height = points_from_tenths(job.paper_height);
    const bool turned = landscape_across_sheet(job);
    if (drawing) {
        const EpsPlacing at = place_drawing(job, placement, *drawing, page_height);
        begin_postscript_piece(turned ? across_sheet(at.box, page_height) : at.box);
        output_write("gsave\r\n");
        if (turned) write_landscape_turn(page_height);
        write_ratio_pair(at.tx, at.ty, " translate\r\n");
        write_ratio_pair(at.sx, at.sy, " scale\r\n");
    } else {
        // A drawing that gives no box may reach anywhere on the sheet; it is
        // drawn up from the window's lower-left corner.
        begin_postscript_piece(PointBox{0, 0, turned ? page_height : page_width, turned ? page_width : page_height});
        output_write("gsave\r\n");
        if (turned) write_landscape_turn(page_height);
        write_translate(points_from_dots(placement.left, job.dpi),
                        page_height - points_from_dots(placement.bottom + 1, job.dpi));
    }
    // The file's own structure comments stay inside it, and its placing
    // (and whatever it leaves set) with it: what follows on the page is
    // drawn as if it were not there.
    output_write("%%BeginDocument: drawing\r\n");
    std::size_t got = 0;
    do {
        got = file_read(buffer.get(), 1, copy_block, file.get());
        output_write(std::span<const uint8_t>(buffer.get(), got));
    } while (got == copy_block && output_state() == OutputState::intact);
    output_write("\r\n%%EndDocument\r\ngrestore\r\n");
    end_postscript_drawing();
    if (job.eject) postscript_page_end();
    output_reset();
    job.result = output_outcome(job.result);
}

}  // namespace engine
