// convert_row: one source row into one printer row of the driver's form.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/print/raster.h"
#include "engine/print/raster_state.h"
#include "engine/print/raster_tables.h"

namespace engine {
namespace {

constexpr uint8_t white_index = 255;  // a bilevel dot on the colour ink-jets

// The work of one dot, put into the loop over the row's columns rather than
// called once a dot.
#define PIXMATE_EACH_DOT __attribute__((always_inline))

// The source pixel an output column reads, or none where the depth is not
// printable or the column falls outside the row.
struct SourcePixel {
    bool present = false;
    bool bilevel = false;
    bool black = false;  // bilevel only
    PrinterColour colour{};
};

class SourceRow {
public:
    SourceRow(std::span<const uint8_t> bytes, const ImageHeader& picture) : bytes_(bytes), picture_(picture) {
        if (indexed()) {
            // Only the indices the depth can hold: the table is made for every row.
            const std::size_t colours = std::size_t{1} << picture_.bits_per_pixel;
            for (std::size_t i = 0; i < colours; ++i) {
                const PrinterColour c = palette_colour(static_cast<uint8_t>(i));
                index_greys_[i] = static_cast<uint8_t>(grey_level(c.red, c.green, c.blue));
            }
        }
    }

    bool bilevel() const { return picture_.bits_per_pixel == 1; }
    std::span<const uint8_t> bytes() const { return bytes_; }
    // The grey level of each palette index (indexed depths only).
    const std::array<uint8_t, 256>& index_greys() const { return index_greys_; }

    // Calls visit(c, grey) for the output columns [begin, end) of `columns`,
    // grey -1 where the column reads no pixel; the depth is looked at once a
    // row, not once a dot. The black and white and grey rows need nothing else.
    template <class Visit>
    void visit_greys(std::span<const int16_t> columns, std::size_t begin, std::size_t end, Visit visit) const {
        const uint8_t* bytes = bytes_.data();
        const std::size_t size = bytes_.size();
        if (indexed()) {
            for (std::size_t c = begin; c < end; ++c) {
                const auto s = static_cast<std::size_t>(columns[c]);  // a negative column is past any row
                visit(c, s < size ? int{index_greys_[bytes[s]]} : -1);
            }
        } else if (triples()) {
            for (std::size_t c = begin; c < end; ++c) {
                const auto s = static_cast<std::size_t>(columns[c]);
                if (s < size / 3) {
                    const uint8_t* p = bytes + 3 * s;
                    visit(c, grey_level(p[0], p[1], p[2]));
                } else {
                    visit(c, -1);
                }
            }
        } else {
            for (std::size_t c = begin; c < end; ++c) visit(c, -1);
        }
    }

    SourcePixel at(int32_t column) const {
        SourcePixel pixel;
        if (column < 0) return pixel;
        const auto s = static_cast<std::size_t>(column);
        switch (picture_.bits_per_pixel) {
            case 1:
            case 2:
            case 4:
            case 8:
                if (s >= bytes_.size()) return pixel;
                pixel.colour = palette_colour(bytes_[s]);
                pixel.present = true;
                // A bilevel dot is black where its palette colour is dark, so
                // the paper shows what the screen shows.
                pixel.bilevel = picture_.bits_per_pixel == 1;
                pixel.black = index_greys_[bytes_[s]] < 128;
                return pixel;
            case 15:
            case 16:
            case 24:
            case 32:
                if (3 * s + 2 >= bytes_.size()) return pixel;
                pixel.colour = {bytes_[3 * s], bytes_[3 * s + 1], bytes_[3 * s + 2]};
                pixel.present = true;
                return pixel;
            default: return pixel;
        }
    }

private:
    bool indexed() const {
        const int16_t bits = picture_.bits_per_pixel;
        return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    }
    bool triples() const {
        const int16_t bits = picture_.bits_per_pixel;
        return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    }

    PrinterColour palette_colour(uint8_t index) const {
        const std::size_t at = std::size_t{index} * 3;
        return {picture_.palette[at], picture_.palette[at + 1], picture_.palette[at + 2]};
    }

    std::span<const uint8_t> bytes_;
    const ImageHeader& picture_;
    std::array<uint8_t, 256> index_greys_{};
};

// A 4-bit row's four bit planes as one palette index per pixel, into the
// job's own index row: the reader's row stays as delivered, so a row asked
// for again (an enlarged picture) converts to the same dots.
std::span<const uint8_t> unpack_planes(std::span<const uint8_t> row, const ImageHeader& picture) {
    RasterState& state = raster_state();
    if (!state.plane_indices) return {};
    const auto width = static_cast<std::size_t>(state.plane_width);
    const auto stride = static_cast<std::size_t>(state.plane_stride);
    uint8_t* indices = state.plane_indices.get();
    std::memset(indices, 0, width);
    if (picture.width != state.plane_width || 4 * stride > row.size()) return {indices, width};
    const uint8_t* planes = row.data();
    for (std::size_t x = 0; x < width && (x >> 3) < stride; ++x) {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        uint8_t index = 0;
        for (std::size_t k = 0; k < 4; ++k)
            if (planes[k * stride + (x >> 3)] & mask) index |= static_cast<uint8_t>(1u << k);
        indices[x] = index;
    }
    return {indices, width};
}

// The first output column that reaches the paper: the left strip is not printed.
int32_t first_printed_column(const PrintJob& job, const PixelRect& placement) {
    const int32_t c0 = int32_t{job.dpi} * job.left_margin / 100 - placement.left;
    return c0 > 0 ? c0 : 0;
}

// Packs dots from bit 7 down; `reverse` inverts each finished byte, and the
// dots (not the padding) of a short last byte.
class DotPacker {
public:
    DotPacker(std::span<uint8_t> out, bool reverse) : out_(out), reverse_(reverse) {}
    void put(bool black) {
        // No branch on the dot: a dithered row's dots follow no pattern.
        current_ |= static_cast<uint8_t>(static_cast<unsigned>(black) << (7 - count_));
        if (++count_ == 8) flush(0xFF);
    }
    // Eight dots at once, first in bit 7; only where a byte begins.
    void put_eight(uint8_t eight) {
        current_ = eight;
        flush(0xFF);
    }
    bool at_byte_start() const { return count_ == 0; }
    void finish() {
        if (count_ > 0) flush(static_cast<uint8_t>(0xFF00 >> count_));
    }

private:
    void flush(uint8_t dots_mask) {
        if (reverse_) current_ = static_cast<uint8_t>((current_ ^ 0xFF) & dots_mask);
        if (at_ < out_.size()) out_[at_] = current_;
        ++at_;
        current_ = 0;
        count_ = 0;
    }
    std::span<uint8_t> out_;
    bool reverse_;
    std::size_t at_ = 0;
    uint8_t current_ = 0;
    int count_ = 0;
};

int16_t limit_error(int32_t e) { return static_cast<int16_t>(std::clamp<int32_t>(e, -256, 256)); }

// The two accumulators of one channel for the row being converted, cols + 2
// entries each, so columns below cols can spread two to the right. Error e
// of column c goes to current c+1 (e) and c+2 (e/2), and to next c-2 (e/4,
// from column 2 on), c-1 (e/2, likewise), c (e), c+1 (e/2) and c+2 (e/4,
// replacing what was there). The entries a column still changes are kept in
// registers and each next entry is stored once, when no later column changes
// it; the current row is only read.
class ErrorWindow {
public:
    // For columns from c0 on; c0 is below the row's columns, which are at most cols.
    ErrorWindow(const ErrorRows& rows, int32_t c0)
        : current_(rows.current_row().data()), next_(rows.next_row().data()), c_(c0) {
        n2_ = c0 >= 2 ? next_[c0 - 2] : 0;
        n1_ = c0 >= 1 ? next_[c0 - 1] : 0;
        n0_ = next_[c0];
        p1_ = next_[c0 + 1];
    }
    // What the columns before spread to the column at hand.
    int32_t carried() const { return (current_[c_] + to_here_) >> 2; }
    // Spreads the column's error and moves on to the next column.
    void spread(int16_t e) {
        if (c_ > 1) {
            n2_ += e >> 2;
            n1_ += e >> 1;
        }
        n0_ += e;
        p1_ += e >> 1;
        to_here_ = to_after_ + e;
        to_after_ = e >> 1;
        slide(e >> 2);
    }
    // A column that reads no pixel spreads nothing.
    void skip() {
        to_here_ = to_after_;
        to_after_ = 0;
        slide(next_[c_ + 2]);
    }
    // Stores the entries still held; the column at hand is then the row's end.
    ~ErrorWindow() {
        if (c_ >= 2) next_[c_ - 2] = static_cast<int16_t>(n2_);
        if (c_ >= 1) next_[c_ - 1] = static_cast<int16_t>(n1_);
        next_[c_] = static_cast<int16_t>(n0_);
        next_[c_ + 1] = static_cast<int16_t>(p1_);
    }
    ErrorWindow(const ErrorWindow&) = delete;
    ErrorWindow& operator=(const ErrorWindow&) = delete;

private:
    void slide(int32_t entering) {
        if (c_ >= 2) next_[c_ - 2] = static_cast<int16_t>(n2_);
        n2_ = n1_;
        n1_ = n0_;
        n0_ = p1_;
        p1_ = entering;
        ++c_;
    }
    const int16_t* current_;
    int16_t* next_;
    int32_t c_;
    int32_t n2_, n1_, n0_, p1_;  // next entries c-2, c-1, c and c+1
    int32_t to_here_ = 0;        // current c's share from the two columns before
    int32_t to_after_ = 0;       // current c+1's share from the column before
};

struct Conversion {
    const SourceRow& source;
    std::span<uint8_t> printer;
    const PrintJob& job;
    std::span<const int16_t> columns;  // output columns this row converts
};

// A bilevel dot is black where its palette colour is dark, so the paper shows
// what the screen shows: no tone, no error, no brightness, only a lookup per
// column (a fax page's case).
void bilevel_dots(const Conversion& cv, int32_t c0, DotPacker& dots) {
    const uint8_t* bytes = cv.source.bytes().data();
    const std::size_t size = cv.source.bytes().size();
    const std::array<uint8_t, 256>& greys = cv.source.index_greys();
    std::array<uint8_t, 256> black{};
    for (std::size_t i = 0; i < black.size(); ++i) black[i] = greys[i] < 128 ? 1 : 0;
    std::size_t c = static_cast<std::size_t>(c0);
    const std::size_t end = cv.columns.size();
    const RasterState& state = raster_state();
    // Eight dots a step where every column reads a pixel of the row: print
    // columns that follow one another read pixels that do.
    if (c < end && dots.at_byte_start() && state.lowest_column >= 0 &&
        static_cast<std::size_t>(state.highest_column) < size) {
        auto eight = [&](auto pixel) {
            return static_cast<uint8_t>(black[pixel(0)] << 7 | black[pixel(1)] << 6 | black[pixel(2)] << 5 |
                                        black[pixel(3)] << 4 | black[pixel(4)] << 3 | black[pixel(5)] << 2 |
                                        black[pixel(6)] << 1 | black[pixel(7)]);
        };
        if (state.columns_consecutive) {
            for (const uint8_t* p = bytes + cv.columns[c]; c + 8 <= end; c += 8, p += 8)
                dots.put_eight(eight([p](int k) { return p[k]; }));
        } else {
            for (const int16_t* map = cv.columns.data(); c + 8 <= end; c += 8)
                dots.put_eight(eight([map, c, bytes](std::size_t k) { return bytes[map[c + k]]; }));
        }
    }
    for (; c < end; ++c) {
        const auto s = static_cast<std::size_t>(cv.columns[c]);  // a negative column is past any row
        dots.put(s < size && black[bytes[s]]);
    }
}

void black_and_white(const Conversion& cv, int32_t c0) {
    RasterState& state = raster_state();
    DotPacker dots(cv.printer, cv.job.reverse != 0);
    if (cv.source.bilevel()) {
        bilevel_dots(cv, c0, dots);
        dots.finish();
        return;
    }
    const std::size_t begin = static_cast<std::size_t>(std::max(c0, 0));
    const std::size_t end = cv.columns.size();
    const int brightness = cv.job.brightness;
    if (cv.job.dither == 0) {
        cv.source.visit_greys(cv.columns, begin, end, [&](std::size_t, int g) PIXMATE_EACH_DOT { dots.put(g >= 0 && g + brightness < 128); });
        dots.finish();
        return;
    }
    state.errors[0].advance(state.cols);
    if (begin < end) {
        // The tone curve with the brightness added, by grey level.
        std::array<int16_t, 256> toned{};
        for (std::size_t i = 0; i < toned.size(); ++i) toned[i] = static_cast<int16_t>(tone_curve()[i] + brightness);
        ErrorWindow errors(state.errors[0], static_cast<int32_t>(begin));
        cv.source.visit_greys(cv.columns, begin, end, [&](std::size_t, int g) PIXMATE_EACH_DOT {
            if (g < 0) {
                dots.put(false);
                errors.skip();
                return;
            }
            const int32_t v = toned[static_cast<std::size_t>(g)] + errors.carried();
            const bool black = v < 128;
            dots.put(black);
            errors.spread(limit_error(v - (black ? 0 : 255)));
        });
    }
    dots.finish();
}

void grey(const Conversion& cv) {
    // The printed level of every grey level, with brightness and reverse.
    std::array<uint8_t, 256> printed{};
    for (std::size_t g = 0; g < printed.size(); ++g) {
        const int level = static_cast<int>(g);
        int v = cv.source.bilevel() ? (level < 128 ? 0 : 255) : clamp_tone(level + cv.job.brightness);
        if (cv.job.reverse) v = 255 - v;
        printed[g] = static_cast<uint8_t>(v);
    }
    uint8_t* out = cv.printer.data();
    const std::size_t end = std::min(cv.columns.size(), cv.printer.size());
    cv.source.visit_greys(cv.columns, 0, end, [&](std::size_t c, int g) PIXMATE_EACH_DOT {
        if (g >= 0) out[c] = printed[static_cast<std::size_t>(g)];
    });
}

void red_green_blue(const Conversion& cv) {
    for (std::size_t c = 0; c < cv.columns.size() && 3 * c + 2 < cv.printer.size(); ++c) {
        const SourcePixel pixel = cv.source.at(cv.columns[c]);
        if (!pixel.present) continue;
        const PrinterColour& p = pixel.colour;
        const int b = cv.job.brightness;
        PrinterColour out = pixel.bilevel
                                ? (pixel.black ? PrinterColour{0, 0, 0} : PrinterColour{255, 255, 255})
                                : PrinterColour{static_cast<uint8_t>(clamp_tone(p.red + b)),
                                                static_cast<uint8_t>(clamp_tone(p.green + b)),
                                                static_cast<uint8_t>(clamp_tone(p.blue + b))};
        cv.printer[3 * c] = out.red;
        cv.printer[3 * c + 1] = out.green;
        cv.printer[3 * c + 2] = out.blue;
    }
}

PrinterColour through_gamma(PrinterColour colour) {
    const auto& gamma = colour_gamma();
    return {gamma[colour.red], gamma[colour.green], gamma[colour.blue]};
}

// The dithered eight colours: each channel's error spread as on black and white.
void dithered_eight_colours(const Conversion& cv, int32_t c0, std::span<const uint8_t, 4096> cube) {
    RasterState& state = raster_state();
    for (ErrorRows& rows : state.errors) rows.advance(state.cols);
    const int32_t end = static_cast<int32_t>(cv.columns.size());
    if (c0 >= end) return;
    const int b = cv.job.brightness;
    ErrorWindow red_errors(state.errors[0], c0), green_errors(state.errors[1], c0), blue_errors(state.errors[2], c0);
    for (int32_t c = c0; c < end; ++c) {
        const auto out = static_cast<std::size_t>(c - c0);
        if (out >= cv.printer.size()) break;
        const SourcePixel pixel = cv.source.at(cv.columns[static_cast<std::size_t>(c)]);
        if (!pixel.present || pixel.bilevel) {
            if (pixel.present) cv.printer[out] = pixel.black ? 0 : white_index;
            red_errors.skip();
            green_errors.skip();
            blue_errors.skip();
            continue;
        }
        const PrinterColour p = through_gamma(cyan_correction(pixel.colour));
        const int red = clamp_tone(p.red + red_errors.carried() + b);
        const int green = clamp_tone(p.green + green_errors.carried() + b);
        const int blue = clamp_tone(p.blue + blue_errors.carried() + b);
        const uint8_t index = ink_jet_index(cube, red, green, blue);
        cv.printer[out] = index;
        const PrinterColour& ink = ink_jet_colours()[index];
        red_errors.spread(limit_error(red - ink.red));
        green_errors.spread(limit_error(green - ink.green));
        blue_errors.spread(limit_error(blue - ink.blue));
    }
}

void eight_colours(const Conversion& cv, int32_t c0) {
    RasterState& state = raster_state();
    if (!state.colour_cube) return;
    const std::span<const uint8_t, 4096> cube(state.colour_cube.get(), 4096);
    if (cv.job.dither != 0) {
        dithered_eight_colours(cv, c0, cube);
        return;
    }
    const int b = cv.job.brightness;
    for (int32_t c = c0; c < static_cast<int32_t>(cv.columns.size()); ++c) {
        const auto out = static_cast<std::size_t>(c - c0);
        if (out >= cv.printer.size()) break;
        const SourcePixel pixel = cv.source.at(cv.columns[static_cast<std::size_t>(c)]);
        if (!pixel.present) continue;
        if (pixel.bilevel) {
            cv.printer[out] = pixel.black ? 0 : white_index;
            continue;
        }
        const PrinterColour p = cyan_correction(through_gamma(pixel.colour));
        cv.printer[out] = ink_jet_index(cube, clamp_tone(p.red + b), clamp_tone(p.green + b), clamp_tone(p.blue + b));
    }
}

}  // namespace

void convert_row(std::span<const uint8_t> source, std::span<uint8_t> printer, const ImageHeader& picture,
                 const PixelRect& placement, const PrintJob& job) {
    const SourceRow row(picture.bits_per_pixel == 4 ? unpack_planes(source, picture) : source, picture);
    const std::span<const int16_t> map = column_map();
    const std::size_t wanted = static_cast<std::size_t>(std::max<int16_t>(placement.cols, 0));
    const Conversion cv{row, printer, job, map.first(std::min(map.size(), wanted))};
    switch (job.output_bits) {
        case 1: black_and_white(cv, first_printed_column(job, placement)); break;
        case 8: grey(cv); break;
        case 24: red_green_blue(cv); break;
        case 3: eight_colours(cv, first_printed_column(job, placement)); break;
        default: break;
    }
}

}  // namespace engine
