#include "engine/print/postscript.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "engine/base/engine_state.h"
#include "engine/base/output_device.h"
#include "engine/print/number_output.h"
#include "engine/print/page_end.h"
#include "engine/print/print_options.h"
#include "engine/print/ps_document.h"

namespace engine {
namespace {


// "a b" followed by the rest of the line.
void write_pair(int32_t a, int32_t b, const char* rest) {
    output_decimal(a);
    output_write(" ");
    output_decimal(b);
    output_write(rest);
}

void write_string_definition(const char* name, int32_t length) {
    output_write(name);
    output_decimal(length);
    output_write(" string def\r\n");
}

struct Placing {
    int32_t tx, ty, sx, sy;
};

// A point in the page's frame, in points.
struct Point {
    int32_t x, y;
};

// The box of the picture on the sheet: the image's square through the
// rotation, scale and translation of the header, and through the quarter turn
// that lays a landscape page on the sheet.
PointBox picture_box(const Placing& at, int16_t rotation, bool bottom_up, const std::optional<int32_t>& turn_width) {
    // cos and sin of the clockwise rotation; the header turns by -rotation.
    const int32_t cos_r = rotation == 0 ? 1 : (rotation == 180 ? -1 : 0);
    const int32_t sin_r = rotation == 90 ? 1 : (rotation == 270 ? -1 : 0);
    // The image matrix runs rows stored top first down from the origin, and
    // bottom-up rows up from it.
    const int32_t far_row = bottom_up ? 1 : -1;
    PointBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Point unit : {Point{0, 0}, Point{1, 0}, Point{0, far_row}, Point{1, far_row}}) {
        Point p{at.tx + at.sx * (unit.x * cos_r + unit.y * sin_r), at.ty + at.sy * (unit.y * cos_r - unit.x * sin_r)};
        if (turn_width) p = {*turn_width - p.y, p.x};
        box = {std::min(box.left, p.x), std::min(box.bottom, p.y), std::max(box.right, p.x), std::max(box.top, p.y)};
    }
    return box;
}

// Where the unit square of the image goes on the page, by rotation.
Placing place_image(const PrintJob& job, const PixelRect& placement, bool bottom_up, int32_t page_width,
                    int32_t page_height) {
    const int32_t left = points_from_dots(placement.left, job.dpi);
    const int32_t top = points_from_dots(placement.top, job.dpi);
    const int32_t right_edge = points_from_dots(placement.right + 1, job.dpi);
    // A picture smaller than a point still covers one: a box of no area is no box.
    const int32_t pw = std::max<int32_t>(points_from_dots(placement.cols, job.dpi), 1);
    const int32_t ph = std::max<int32_t>(points_from_dots(placement.rows, job.dpi), 1);
    const int32_t lowered = bottom_up ? ph : 0;
    switch (job.rotation) {
        case 90: return {page_width - top - lowered, page_height - left, ph, pw};
        case 180: return {page_width - left, top + lowered, pw, ph};
        case 270: return {top + lowered, right_edge - pw, ph, pw};
        default: return {left, page_height - top - lowered, pw, ph};
    }
}

void postscript_header(const PrintJob& job, const PixelRect& placement, const PixelRect& samples,
                       const ImageHeader& picture) {
    const bool bottom_up = picture.bottom_up != 0;
    int32_t page_width = points_from_tenths(job.paper_width);
    int32_t page_height = points_from_tenths(job.paper_height);
    if (turned_sideways(job.rotation)) {
        std::swap(page_width, page_height);  // the physical sheet again
        if (job.paper_code == 100) page_height = points_from_dots(placement.right + 1, job.dpi);
    }
    const int32_t w = samples.cols;
    const int32_t h = samples.rows;
    const Placing at = place_image(job, placement, bottom_up, page_width, page_height);
    std::optional<int32_t> turn_width;
    if (landscape_across_sheet(job)) turn_width = page_height;
    begin_postscript_piece(picture_box(at, job.rotation, bottom_up, turn_width));
    output_write("gsave\r\n");
    output_write("/#copies ");
    output_decimal(job.copies);
    output_write(" def\r\n");
    write_string_definition("/rlen ", w);
    write_string_definition("/glen ", w);
    write_string_definition("/blen ", w);
    if (turn_width) write_landscape_turn(*turn_width);
    write_translate(at.tx, at.ty);
    write_pair(at.sx, at.sy, " scale\r\n");
    if (job.rotation != 0) {
        output_write("-");  // PostScript turns anticlockwise; the page turns clockwise
        output_decimal(job.rotation);
        output_write(" rotate\r\n");
    }
    // Image matrix: rows stored top first run down the unit square.
    write_pair(w, h, " 8 [");
    write_pair(w, 0, " 0 ");
    if (!bottom_up) output_write("-");
    output_decimal(h);
    output_write(" 0 0]\r\n");
    output_write("{ currentfile rlen readhexstring pop }\r\n");
    if (job.driver == driver_postscript_colour) {
        output_write("{ currentfile glen readhexstring pop }\r\n");
        output_write("{ currentfile blen readhexstring pop }\r\n");
        output_write("true 3 colorimage\r\n");
    } else {
        output_write("image\r\n");
    }
}

// One line of samples: every `stride`-th byte from `first`, two upper-case
// hexadecimal digits each, then CR LF; built in the job's hex line buffer.
void write_hex_line(std::span<const uint8_t> row, std::size_t first, std::size_t stride, std::size_t count,
                    std::span<uint8_t> line) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (stride == 1 && first <= row.size() && count <= row.size() - first && 2 * count + 2 <= line.size()) {
        // The whole line fits the buffer: no test per digit.
        uint8_t* out = line.data();
        for (const uint8_t sample : row.subspan(first, count)) {
            *out++ = static_cast<uint8_t>(digits[sample >> 4]);
            *out++ = static_cast<uint8_t>(digits[sample & 0x0F]);
        }
        *out++ = '\r';
        *out++ = '\n';
        output_write(line.first(2 * count + 2));
        return;
    }
    std::size_t at = 0;
    auto put = [&](uint8_t c) {
        if (at == line.size()) {
            output_write(line.first(at));
            at = 0;
        }
        line[at++] = c;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t index = first + i * stride;
        const uint8_t sample = index < row.size() ? row[index] : 0;
        put(static_cast<uint8_t>(digits[sample >> 4]));
        put(static_cast<uint8_t>(digits[sample & 0x0F]));
    }
    put('\r');
    put('\n');
    output_write(line.first(at));
}

// Samples per row of the current job, set by its header.
struct PostScriptRowSamples {
    std::size_t count = 0;
};
std::size_t& samples_per_row() { return engine_part<PostScriptRowSamples>().count; }

void postscript_header_step(const PrintJob& job, const PixelRect& placement, const PixelRect& samples,
                            const ImageHeader& picture) {
    samples_per_row() = static_cast<std::size_t>(std::max<int16_t>(samples.cols, 0));
    postscript_header(job, placement, samples, picture);
}

void postscript_row(const PrintJob& job, std::span<const uint8_t> row, std::span<uint8_t> hex_line) {
    std::array<uint8_t, 64> spare{};
    if (hex_line.empty()) hex_line = spare;  // written in pieces when the job gives no buffer
    const std::size_t w = samples_per_row();
    if (job.driver == driver_postscript_colour) {
        // One line per channel, which colorimage's three procedures read in turn.
        for (std::size_t channel = 0; channel < 3; ++channel) write_hex_line(row, channel, 3, w, hex_line);
    } else {
        write_hex_line(row, 0, 1, w, hex_line);
    }
}

void postscript_trailer(const PrintJob&) {
    output_write("grestore\r\n");
    end_postscript_drawing();
}

void postscript_page_end_step(const PrintJob&) { postscript_page_end(); }

}  // namespace

int32_t points_from_dots(int32_t dots, int16_t dpi) { return dpi > 0 ? dots * 72 / dpi : 0; }
int32_t points_from_tenths(int32_t tenths) { return tenths * 72 / 10; }
int32_t points_from_hundredths(int32_t hundredths) { return hundredths * 72 / 100; }

void write_translate(int32_t x, int32_t y) { write_pair(x, y, " translate\r\n"); }

void write_landscape_turn(int32_t page_height) {
    write_translate(page_height, 0);
    output_write("90 rotate\r\n");
}

const PrintDriver& postscript_driver() {
    static constexpr PrintDriver driver{postscript_header_step, postscript_row, postscript_trailer,
                                        postscript_page_end_step, nullptr};
    return driver;
}

}  // namespace engine
