#include "engine/print/postscript.h"

#include <algorithm>
#include <array>

#include "engine/core/file_io.h"
#include "engine/print/page_end.h"

namespace engine {
namespace {

constexpr int16_t postscript_colour = 1;

bool turned_sideways(int16_t rotation) { return rotation == 90 || rotation == 270; }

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

// Where the unit square of the image goes on the page, by rotation.
Placing place_image(const PrintJob& job, const PrintRect& placement, bool bottom_up, int32_t page_width,
                    int32_t page_height) {
    const int32_t left = points_from_dots(placement.left, job.dpi);
    const int32_t top = points_from_dots(placement.top, job.dpi);
    const int32_t right_edge = points_from_dots(placement.right + 1, job.dpi);
    const int32_t pw = points_from_dots(placement.cols, job.dpi);
    const int32_t ph = points_from_dots(placement.rows, job.dpi);
    const int32_t lowered = bottom_up ? ph : 0;
    switch (job.rotation) {
        case 90: return {page_width - top - lowered, page_height - left, ph, pw};
        case 180: return {page_width - left, top + lowered, pw, ph};
        case 270: return {top + lowered, right_edge - pw, ph, pw};
        default: return {left, page_height - top - lowered, pw, ph};
    }
}

void postscript_header(const PrintJob& job, const PrintRect& placement, const PrintRect& samples,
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

    write_eps_prologue(page_width, page_height);
    output_write("gsave\r\n");
    output_write("/#copies ");
    output_decimal(job.copies);
    output_write(" def\r\n");
    write_string_definition("/rlen ", w);
    write_string_definition("/glen ", w);
    write_string_definition("/blen ", w);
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
    if (job.driver == postscript_colour) {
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
std::size_t& samples_per_row() {
    static std::size_t count = 0;
    return count;
}

void postscript_header_step(const PrintJob& job, const PrintRect& placement, const PrintRect& samples,
                            const ImageHeader& picture) {
    samples_per_row() = static_cast<std::size_t>(std::max<int16_t>(samples.cols, 0));
    postscript_header(job, placement, samples, picture);
}

void postscript_row(const PrintJob& job, std::span<const uint8_t> row, std::span<uint8_t> hex_line) {
    std::array<uint8_t, 64> spare{};
    if (hex_line.empty()) hex_line = spare;  // written in pieces when the job gives no buffer
    const std::size_t w = samples_per_row();
    if (job.driver == postscript_colour) {
        // One line per channel, which colorimage's three procedures read in turn.
        for (std::size_t channel = 0; channel < 3; ++channel) write_hex_line(row, channel, 3, w, hex_line);
    } else {
        write_hex_line(row, 0, 1, w, hex_line);
    }
}

void postscript_trailer(const PrintJob&) { output_write("grestore\r\n"); }

void postscript_page_end_step(const PrintJob&) { postscript_page_end(); }

}  // namespace

int32_t points_from_dots(int32_t dots, int16_t dpi) { return dpi > 0 ? dots * 72 / dpi : 0; }
int32_t points_from_tenths(int32_t tenths) { return tenths * 72 / 10; }
int32_t points_from_hundredths(int32_t hundredths) { return hundredths * 72 / 100; }

void write_eps_prologue(int32_t width, int32_t height) {
    output_write("%!PS-Adobe 2.0 EPSF-3.0\r\n");
    output_write("%%BoundingBox: 0 0 ");
    write_pair(width, height, "\r\n");
}

void write_translate(int32_t x, int32_t y) { write_pair(x, y, " translate\r\n"); }

const PrintDriver& postscript_driver() {
    static constexpr PrintDriver driver{postscript_header_step, postscript_row, postscript_trailer,
                                        postscript_page_end_step, nullptr};
    return driver;
}

}  // namespace engine
