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

    // Grey level of the pixel an output column reads, -1 where there is none;
    // the black and white and grey rows need nothing else.
    int grey_at(int32_t column) const {
        if (column < 0) return -1;
        const auto s = static_cast<std::size_t>(column);
        if (indexed()) return s < bytes_.size() ? index_greys_[bytes_[s]] : -1;
        if (!triples() || 3 * s + 2 >= bytes_.size()) return -1;
        return grey_level(bytes_[3 * s], bytes_[3 * s + 1], bytes_[3 * s + 2]);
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
int32_t first_printed_column(const PrintJob& job, const PrintRect& placement) {
    const int32_t c0 = int32_t{job.dpi} * job.left_margin / 100 - placement.left;
    return c0 > 0 ? c0 : 0;
}

// Packs dots from bit 7 down; `reverse` inverts each finished byte, and the
// dots (not the padding) of a short last byte.
class DotPacker {
public:
    DotPacker(std::span<uint8_t> out, bool reverse) : out_(out), reverse_(reverse) {}
    void put(bool black) {
        if (black) current_ |= static_cast<uint8_t>(0x80 >> count_);
        if (++count_ == 8) flush(0xFF);
    }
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

// Spreads error `e` of column c over the current and next error rows.
void spread_error(int16_t* current, int16_t* next, int32_t c, int16_t e) {
    current[c + 1] = static_cast<int16_t>(current[c + 1] + e);
    current[c + 2] = static_cast<int16_t>(current[c + 2] + (e >> 1));
    if (c > 1) {
        next[c - 2] = static_cast<int16_t>(next[c - 2] + (e >> 2));
        next[c - 1] = static_cast<int16_t>(next[c - 1] + (e >> 1));
    }
    next[c] = static_cast<int16_t>(next[c] + e);
    next[c + 1] = static_cast<int16_t>(next[c + 1] + (e >> 1));
    next[c + 2] = static_cast<int16_t>(e >> 2);
}

// The two accumulators of one channel for the row being converted; they hold
// cols + 2 entries, so columns below cols can spread two to the right.
struct ChannelErrors {
    int16_t* current;
    int16_t* next;
    explicit ChannelErrors(const ErrorRows& rows) : current(rows.current_row().data()), next(rows.next_row().data()) {}
    int16_t carried(int32_t c) const { return static_cast<int16_t>(current[c] >> 2); }
    void spread(int32_t c, int16_t e) { spread_error(current, next, c, e); }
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
    for (std::size_t c = static_cast<std::size_t>(c0); c < cv.columns.size(); ++c) {
        const int32_t s = cv.columns[c];
        dots.put(s >= 0 && static_cast<std::size_t>(s) < size && greys[bytes[s]] < 128);
    }
}

void black_and_white(const Conversion& cv, int32_t c0) {
    RasterState& state = raster_state();
    if (cv.source.bilevel()) {
        DotPacker dots(cv.printer, cv.job.reverse != 0);
        bilevel_dots(cv, c0, dots);
        dots.finish();
        return;
    }
    const bool dithered = cv.job.dither != 0;
    if (dithered) state.errors[0].advance(state.cols);
    ChannelErrors errors(state.errors[0]);
    const auto& tone = tone_curve();
    const int brightness = cv.job.brightness;
    DotPacker dots(cv.printer, cv.job.reverse != 0);
    for (int32_t c = c0; c < static_cast<int32_t>(cv.columns.size()); ++c) {
        const int g = cv.source.grey_at(cv.columns[static_cast<std::size_t>(c)]);
        if (g < 0) {
            dots.put(false);
        } else if (!dithered) {
            dots.put(g + brightness < 128);
        } else {
            const int32_t v = tone[static_cast<std::size_t>(g)] + errors.carried(c) + brightness;
            const bool black = v < 128;
            dots.put(black);
            errors.spread(c, limit_error(v - (black ? 0 : 255)));
        }
    }
    dots.finish();
}

void grey(const Conversion& cv) {
    const bool bilevel = cv.source.bilevel();
    for (std::size_t c = 0; c < cv.columns.size() && c < cv.printer.size(); ++c) {
        const int g = cv.source.grey_at(cv.columns[c]);
        if (g < 0) continue;
        int v = bilevel ? (g < 128 ? 0 : 255) : clamp_tone(g + cv.job.brightness);
        if (cv.job.reverse) v = 255 - v;
        cv.printer[c] = static_cast<uint8_t>(v);
    }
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

void eight_colours(const Conversion& cv, int32_t c0) {
    RasterState& state = raster_state();
    if (!state.colour_cube) return;
    const std::span<const uint8_t, 4096> cube(state.colour_cube.get(), 4096);
    const bool dithered = cv.job.dither != 0;
    if (dithered)
        for (ErrorRows& rows : state.errors) rows.advance(state.cols);
    const int b = cv.job.brightness;
    ChannelErrors red_errors(state.errors[0]), green_errors(state.errors[1]), blue_errors(state.errors[2]);
    for (int32_t c = c0; c < static_cast<int32_t>(cv.columns.size()); ++c) {
        const auto out = static_cast<std::size_t>(c - c0);
        if (out >= cv.printer.size()) break;
        const SourcePixel pixel = cv.source.at(cv.columns[static_cast<std::size_t>(c)]);
        if (!pixel.present) continue;
        if (pixel.bilevel) {
            cv.printer[out] = pixel.black ? 0 : white_index;
            continue;
        }
        if (!dithered) {
            const PrinterColour p = cyan_correction(through_gamma(pixel.colour));
            cv.printer[out] = ink_jet_index(cube, clamp_tone(p.red + b), clamp_tone(p.green + b), clamp_tone(p.blue + b));
            continue;
        }
        const PrinterColour p = through_gamma(cyan_correction(pixel.colour));
        const int red = clamp_tone(p.red + red_errors.carried(c) + b);
        const int green = clamp_tone(p.green + green_errors.carried(c) + b);
        const int blue = clamp_tone(p.blue + blue_errors.carried(c) + b);
        const uint8_t index = ink_jet_index(cube, red, green, blue);
        cv.printer[out] = index;
        const PrinterColour& ink = ink_jet_colours()[index];
        red_errors.spread(c, limit_error(red - ink.red));
        green_errors.spread(c, limit_error(green - ink.green));
        blue_errors.spread(c, limit_error(blue - ink.blue));
    }
}

}  // namespace

void convert_row(std::span<const uint8_t> source, std::span<uint8_t> printer, const ImageHeader& picture,
                 const PrintRect& placement, const PrintJob& job) {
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
