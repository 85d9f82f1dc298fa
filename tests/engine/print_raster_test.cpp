// Printer rows from source rows: maps, tables and every conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/print/print_options.h"
#include "engine/print/raster.h"
#include "engine/print/raster_tables.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

std::string hex(const Bytes& bytes) {
    std::string text;
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    return text;
}

// Palettes the tests use: a grey ramp, and two-colour palettes either way round.
ImageHeader picture_of(int16_t bits, int16_t width, int16_t height = 1) {
    ImageHeader header{};
    header.clear_for_probe();
    header.bits_per_pixel = bits;
    header.width = width;
    header.height = height;
    header.source_width = header.source_height = 300;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) header.palette[static_cast<std::size_t>(i * 3 + c)] = static_cast<uint8_t>(i);
    return header;
}

ImageHeader bilevel(int16_t width, bool white_first) {
    ImageHeader header = picture_of(1, width);
    header.palette.fill(0);
    std::fill_n(header.palette.begin() + (white_first ? 0 : 3), 3, uint8_t{255});
    return header;
}

ImageHeader with_colours(int16_t width, const std::vector<PrinterColour>& colours) {
    ImageHeader header = picture_of(8, width);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        header.palette[i * 3] = colours[i].red;
        header.palette[i * 3 + 1] = colours[i].green;
        header.palette[i * 3 + 2] = colours[i].blue;
    }
    return header;
}

// One print job converting rows one to one, at the page's left edge with no
// unprintable strip, so every source column becomes one printed dot.
class RowJob {
public:
    RowJob(const std::string& switches, const ImageHeader& picture) : picture_(picture) {
        parse_print_switches(job_, switches + " /SO /AL0 /AT0");
        const int16_t width = picture.width;
        job_.crop = PixelRect{0, 0, 0, static_cast<int16_t>(width - 1), 1, width};
        placement_ = PixelRect{0, 0, 0, static_cast<int16_t>(width - 1), 1, width};
        ok_ = prepare_maps(job_, placement_, scaled_, picture_, page_) == 1;
    }
    ~RowJob() { free_maps(); }
    bool ok() const { return ok_; }

    Bytes convert(Bytes source) {
        source.resize(static_cast<std::size_t>(picture_.width) * 3);
        // Exactly the bytes the row fills, so a write past them shows.
        const int cols = placement_.cols;
        const int bits = job_.output_bits;
        const int bytes = bits == 1 ? (cols + 7) / 8 : (bits == 3 ? cols : bits / 8 * cols);
        Bytes printer(static_cast<std::size_t>(bytes), 0);
        convert_row(source, printer, picture_, placement_, job_);
        return printer;
    }

private:
    PrintJob job_;
    ImageHeader picture_;
    PageHeader page_{};
    PixelRect placement_{}, scaled_{};
    bool ok_ = false;
};

struct RowCase {
    std::string switches;
    Bytes source;
    Bytes expected;
};

void check_rows(const ImageHeader& picture, const std::vector<RowCase>& cases) {
    for (const RowCase& c : cases) {
        SCOPED_TRACE("\"" + c.switches + "\" source " + hex(c.source));
        RowJob job(c.switches, picture);
        ASSERT_TRUE(job.ok());
        EXPECT_EQ(hex(job.convert(c.source)), hex(c.expected));
    }
}

TEST(PrintRaster, BilevelDotsFollowThePaletteNotTheByte) {
    const Bytes row{0, 1, 1, 0, 0, 0, 0, 1, 0, 1};
    // Index 0 black: black exactly where the bytes are 0, dithered or not,
    // whatever the brightness.
    check_rows(bilevel(10, false), {
                                       {"/OD0 /DS0", row, {0x9E, 0x80}},
                                       {"/OD0 /DS1", row, {0x9E, 0x80}},
                                       {"/OD0 /DS0 /BR-200", row, {0x9E, 0x80}},
                                       {"/OD0 /DS1 /BR200", row, {0x9E, 0x80}},
                                       {"/OD2", row, {0, 255, 255, 0, 0, 0, 0, 255, 0, 255}},
                                       {"/OD2 /BR90", row, {0, 255, 255, 0, 0, 0, 0, 255, 0, 255}},
                                       {"/OD3 /DS0", row, {0, 255, 255, 0, 0, 0, 0, 255, 0, 255}},
                                       {"/OD3 /DS1", row, {0, 255, 255, 0, 0, 0, 0, 255, 0, 255}},
                                   });
    // Index 0 white (as many 1-bit BMPs have it): the paper shows what the
    // screen shows, not its negative.
    check_rows(bilevel(10, true), {
                                      {"/OD0 /DS0", row, {0x61, 0x40}},
                                      {"/OD0 /DS1", row, {0x61, 0x40}},
                                      {"/OD1", row, {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255,
                                                     255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0,
                                                     255, 255, 255, 0, 0, 0}},
                                  });
}

TEST(PrintRaster, BlackAndWhiteThresholdsReverseAndPadding) {
    const Bytes grey128(10, 128), white(10, 255), black(10, 0);
    check_rows(picture_of(8, 10), {
                                      {"/OD0 /DS0", grey128, {0x00, 0x00}},         // 128 is not below 128
                                      {"/OD0 /DS0 /BR-1", grey128, {0xFF, 0xC0}},   // 127 is
                                      {"/OD0 /DS1", white, {0x00, 0x00}},           // tone 255: no dot, no error
                                      {"/OD0 /DS1", black, {0xFF, 0xC0}},
                                      {"/OD0 /DS0 /REV", white, {0xFF, 0xC0}},      // padding stays 0
                                      {"/OD0 /DS0 /REV", black, {0x00, 0x00}},
                                      {"/OD0 /DS1 /REV", white, {0xFF, 0xC0}},
                                  });
}

TEST(PrintRaster, DitheredWhiteStaysWhiteRowAfterRow) {
    RowJob job("/OD0 /DS1", picture_of(8, 16));
    ASSERT_TRUE(job.ok());
    for (int row = 0; row < 20; ++row) EXPECT_EQ(hex(job.convert(Bytes(16, 255))), hex(Bytes{0, 0})) << row;
}

// Over a large even field the share of black dots approaches what the tone
// curve asks for: the error is spread, not lost.
TEST(PrintRaster, DitheredGreyKeepsItsToneOverAnArea) {
    constexpr int16_t size = 256;
    for (int grey : {16, 64, 128, 200, 240}) {
        SCOPED_TRACE(grey);
        RowJob job("/OD0 /DS1", picture_of(8, size));
        ASSERT_TRUE(job.ok());
        long black = 0;
        for (int row = 0; row < size; ++row)
            for (uint8_t byte : job.convert(Bytes(size, static_cast<uint8_t>(grey))))
                black += __builtin_popcount(byte);
        const double share = static_cast<double>(black) / (size * size);
        const double wanted = 1.0 - tone_curve()[static_cast<std::size_t>(grey)] / 255.0;
        EXPECT_NEAR(share, wanted, 0.02);
    }
}

TEST(PrintRaster, GreyAndRedGreenBlueRows) {
    const ImageHeader colours = with_colours(3, {{255, 0, 0}, {10, 20, 30}, {0, 0, 255}});
    const Bytes row{0, 1, 2};
    check_rows(colours, {
                            {"/OD2", row, {76, 18, 28}},
                            {"/OD2 /BR200", row, {255, 218, 228}},
                            {"/OD2 /BR-20", row, {56, 0, 8}},
                            {"/OD2 /REV", row, {179, 237, 227}},
                            {"/OD1", row, {255, 0, 0, 10, 20, 30, 0, 0, 255}},
                            {"/OD1 /BR-15", row, {240, 0, 0, 0, 5, 15, 0, 0, 240}},
                            {"/OD1 /BR250 /REV", row, {255, 250, 250, 255, 255, 255, 250, 250, 255}},
                        });
}

TEST(PrintRaster, TrueColourSourcesReadTriples) {
    ImageHeader picture = picture_of(24, 2);
    check_rows(picture, {{"/OD1", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
                         {"/OD2", {100, 100, 100, 0, 255, 0}, {100, 150}}});
}

TEST(PrintRaster, FourBitPlanesBecomeIndices) {
    ImageHeader picture = picture_of(4, 8);
    picture.bytes_per_line = 1;  // planes two bytes apart
    // Plane k holds bit k of each pixel's index.
    const Bytes planes{0xFF, 0, 0x0F, 0, 0x33, 0, 0x55, 0};
    // Grey ramp palette: index i is grey i.
    check_rows(picture, {{"/OD2", planes, {1, 9, 5, 13, 3, 11, 7, 15}}});
}

TEST(PrintRaster, EightColoursPlainAndDithered) {
    const std::vector<PrinterColour> inks{{255, 0, 0}, {0, 255, 0}, {0, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    const ImageHeader colours = with_colours(5, inks);
    const Bytes row{0, 1, 2, 3, 4};
    check_rows(colours, {
                            {"/OD3 /DS0", row, {4, 2, 3, 7, 0}},
                            {"/OD4 /DS0 /BR-255", row, {0, 0, 0, 0, 0}},
                            {"/OD5 /DS0 /REV", row, {4, 2, 3, 7, 0}},
                        });
    // Pure colours of the palette carry no error.
    check_rows(with_colours(8, inks), {{"/OD3 /DS1", {0, 1, 2, 3, 3, 2, 1, 0}, {4, 2, 3, 7, 7, 3, 2, 4}}});
}

TEST(PrintRaster, ColourCubeCodes) {
    std::vector<uint8_t> cube(4096);
    build_colour_cube(std::span<uint8_t, 4096>(cube.data(), 4096));
    struct Case {
        int code;
        int index;
    };
    const Case cases[] = {{0x000, 0}, {0xFFF, 7}, {0xF00, 4}, {0x0F0, 2}, {0x00F, 1}, {0x0FF, 3}, {0xF0F, 5},
                          {0xFF0, 6}, {0x111, 0}, {0x444, 0}, {0x777, 0}, {0x888, 0}, {0x999, 6}, {0xAAA, 7},
                          {0xCCC, 7}};
    for (const Case& c : cases) EXPECT_EQ(cube[static_cast<std::size_t>(c.code)], c.index) << std::hex << c.code;

    // What a dot prints in: a grey is black or white, never the yellow 999h inherits.
    const std::span<const uint8_t, 4096> table(cube.data(), 4096);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(ink_jet_index(table, v, v, v), v < 0xA0 ? ink_black : ink_white) << v;
    EXPECT_EQ(ink_jet_index(table, 0x99, 0x99, 0x80), cube[0x998]);  // colours keep the table's choice
    EXPECT_EQ(ink_jet_index(table, 0xF0, 0x10, 0x10), 4);
}

TEST(PrintRaster, ToneGammaAndCyanTables) {
    const std::vector<int> gamma_start{0, 48, 60, 67, 73, 78, 83, 87, 90, 94, 97, 99, 102, 104, 107, 109};
    for (std::size_t i = 0; i < gamma_start.size(); ++i) EXPECT_EQ(colour_gamma()[i], gamma_start[i]) << i;
    EXPECT_EQ(colour_gamma()[255], 255);
    EXPECT_EQ(tone_curve()[0], 0);
    EXPECT_EQ(tone_curve()[26], 128);
    EXPECT_EQ(tone_curve()[255], 255);
    for (std::size_t i = 1; i < 256; ++i) EXPECT_LE(tone_curve()[i - 1], tone_curve()[i]) << i;

    struct Case {
        PrinterColour in;
        uint8_t red;
    };
    const Case cases[] = {
        {{255, 255, 255}, 255},  // white untouched
        {{128, 128, 128}, 128},  // a grey has no cyan of its own: unchanged
        {{0, 0, 0}, 0},          // black stays black
        {{128, 128, 127}, 154},  // next to a grey: cyan 127 less a fifth of the grey share
        {{0, 255, 255}, 0},      // pure cyan has no grey share
        {{55, 155, 255}, 55},
        {{0, 0, 40}, 43},
    };
    for (const Case& c : cases) {
        PrinterColour out = cyan_correction(c.in);
        EXPECT_EQ(out.red, c.red) << int(c.in.red) << "," << int(c.in.green) << "," << int(c.in.blue);
        EXPECT_EQ(out.green, c.in.green);
        EXPECT_EQ(out.blue, c.in.blue);
    }
}

// ---- Maps ----

struct MapJob {
    PrintJob job;
    PixelRect placement{};
    PixelRect scaled{};
    PageHeader page{};
    ImageHeader picture{};
    MapJob(const std::string& switches, PixelRect crop, PixelRect window, int16_t width, int16_t height) {
        parse_print_switches(job, switches);
        job.crop = crop;
        placement = window;
        picture = picture_of(8, width, height);
        page.width = static_cast<int16_t>(job.dpi * job.paper_width / 10);
        page.height = static_cast<int16_t>(job.dpi * job.paper_height / 10);
    }
    ~MapJob() { free_maps(); }
    int prepare() { return prepare_maps(job, placement, scaled, picture, page); }
};

TEST(PrintRaster, StretchRepeatsColumnsAndPinsTheEnds) {
    MapJob m("/SS", {0, 49, 10, 109, 50, 100}, {0, 149, 0, 299, 150, 300}, 200, 50);
    ASSERT_EQ(m.prepare(), 1);
    EXPECT_EQ(m.scaled.cols, 300);
    EXPECT_EQ(m.scaled.rows, 150);
    auto map = column_map();
    ASSERT_EQ(map.size(), 300u);
    EXPECT_EQ((std::vector<int16_t>(map.begin(), map.begin() + 7)), (std::vector<int16_t>{10, 10, 10, 11, 11, 11, 12}));
    EXPECT_EQ(map[299], 109);
    EXPECT_EQ(source_row(0), 0);
    EXPECT_EQ(source_row(3), 1);
    EXPECT_EQ(source_row(149), 49);
}

TEST(PrintRaster, OneToOnePrintsTheCropsFirstColumns) {
    MapJob m("/SO", {5, 104, 0, 1999, 100, 2000}, {0, 2999, 0, 999, 3000, 1000}, 2000, 200);
    ASSERT_EQ(m.prepare(), 1);
    EXPECT_EQ(m.scaled.cols, 1000);
    EXPECT_EQ(m.scaled.rows, 100);
    auto map = column_map();
    ASSERT_EQ(map.size(), 1000u);
    for (std::size_t i = 0; i < map.size(); ++i) ASSERT_EQ(map[i], static_cast<int16_t>(i)) << i;
    EXPECT_EQ(source_row(0), 5);
    EXPECT_EQ(source_row(99), 104);
}

TEST(PrintRaster, BestFitOfAScreenPictureFillsTheLetterWidth) {
    MapJob m("/SB", {0, 479, 0, 639, 480, 640}, {0, 3299, 0, 2549, 3300, 2550}, 640, 480);
    m.picture.source_width = 640;
    m.picture.source_height = 480;
    ASSERT_EQ(m.prepare(), 1);
    EXPECT_EQ(m.scaled.cols, 2550);
    EXPECT_EQ(m.scaled.rows, 1912);
    auto map = column_map();
    EXPECT_EQ(map.front(), 0);
    EXPECT_EQ(map.back(), 639);
    EXPECT_EQ(source_row(1911), 479);
}

TEST(PrintRaster, RotatedBestFitMovesToTheFarCorner) {
    struct Case {
        const char* switches;
        int16_t top;
        int16_t left;
    };
    // A square picture in a 1000 x 500 window fits 500 x 500.
    const Case cases[] = {{"/ROT0", 100, 200}, {"/ROT90", 100, 200}, {"/ROT180", 100, 700}, {"/ROT270", 100, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        MapJob m(c.switches, {0, 99, 0, 99, 100, 100}, {100, 599, 200, 1199, 500, 1000}, 100, 100);
        m.page.width = m.page.height = 3000;
        m.job.paper_width = m.job.paper_height = 100;
        ASSERT_EQ(m.prepare(), 1);
        EXPECT_EQ(m.scaled.cols, 500);
        EXPECT_EQ(m.placement.top, c.top);
        EXPECT_EQ(m.placement.left, c.left);
    }
}

TEST(PrintRaster, RunningOutOfMemoryKeepsNothing) {
    testing_support::TestMachine pc;
    const BlockPoolStats before = block_pool_stats();
    for (std::size_t room : {0, 100, 700, 5000}) {
        SCOPED_TRACE(room);
        MapJob m("/OD3 /SS", {0, 9, 0, 99, 10, 100}, {0, 9, 0, 299, 10, 300}, 100, 10);
        block_pool_set_limit(before.bytes_in_use + room + 1);
        EXPECT_EQ(m.prepare(), 0);
        EXPECT_EQ(block_pool_stats().blocks_in_use, before.blocks_in_use);
        block_pool_set_limit(0);
    }
}

// ---- Whole rows against the rules written out dot by dot ----

// A small seeded generator: rows that are neither smooth nor alike.
struct Noise {
    uint32_t state;
    uint8_t next() {
        state = state * 1103515245u + 12345u;
        return static_cast<uint8_t>(state >> 16);
    }
};

// The dithered black and white rule, one dot at a time: the error rows change
// roles, the new next row is cleared, and each column's error is spread with
// the shifts, the assignment and the two-column start of the rule. A column
// with no pixel (grey -1) prints no dot and spreads nothing.
class DitherRule {
public:
    explicit DitherRule(std::size_t cols) : cols_(cols), current_(cols + 2), next_(cols + 2) {}
    Bytes row(const std::vector<int>& greys, std::size_t c0, int brightness, bool reverse) {
        std::swap(current_, next_);
        std::fill_n(next_.begin(), cols_, 0);
        Bytes dots((greys.size() - std::min(c0, greys.size()) + 7) / 8, 0);
        for (std::size_t c = c0; c < greys.size(); ++c) {
            const std::size_t bit = c - c0;
            bool black = false;
            if (greys[c] >= 0) {
                const int v = tone_curve()[static_cast<std::size_t>(greys[c])] + (current_[c] >> 2) + brightness;
                black = v < 128;
                const int e = std::clamp(v - (black ? 0 : 255), -256, 256);
                current_[c + 1] += e;
                current_[c + 2] += e >> 1;
                if (c > 1) {
                    next_[c - 2] += e >> 2;
                    next_[c - 1] += e >> 1;
                }
                next_[c] += e;
                next_[c + 1] += e >> 1;
                next_[c + 2] = e >> 2;
            }
            if (black != reverse) dots[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
        return dots;
    }

private:
    std::size_t cols_;
    std::vector<int> current_, next_;
};

// Many rows of noise through a stretched map (columns repeated), from the
// first column right of the unprintable strip, and a 24-bit row cut short so
// that its last columns read no pixel.
TEST(PrintRaster, DitheredRowsSpreadTheirErrorAsTheRuleSays) {
    struct Case {
        const char* switches;
        int16_t bits;
        std::size_t source_pixels;  // of the 23 the picture has
    };
    for (const Case& k : {Case{"/OD0 /DS1 /SS /AL0", 8, 23}, Case{"/OD0 /DS1 /SS /AL0.1 /BR-20", 8, 23},
                          Case{"/OD0 /DS1 /SS /AL0.1 /REV /BR35", 8, 23}, Case{"/OD0 /DS1 /SS /AL0", 24, 19},
                          Case{"/OD0 /DS1 /SS /AL0.1", 24, 19}}) {
        SCOPED_TRACE(std::string(k.switches) + " bits " + std::to_string(k.bits));
        MapJob m(k.switches, {0, 11, 0, 22, 12, 23}, {0, 11, 20, 56, 12, 37}, 23, 12);
        m.picture.bits_per_pixel = k.bits;
        ASSERT_EQ(m.prepare(), 1);
        const auto map = column_map();
        ASSERT_EQ(map.size(), 37u);
        const std::size_t c0 = static_cast<std::size_t>(std::max(0, m.job.dpi * m.job.left_margin / 100 - 20));
        const std::size_t channels = k.bits == 24 ? 3 : 1;
        DitherRule rule(map.size());
        Noise noise{7};
        for (int r = 0; r < 12; ++r) {
            Bytes source(k.source_pixels * channels);
            for (uint8_t& b : source) b = noise.next();
            std::vector<int> greys;
            for (const int16_t s : map) {
                const auto at = static_cast<std::size_t>(s) * channels;
                greys.push_back(static_cast<std::size_t>(s) >= k.source_pixels ? -1
                                : channels == 1 ? source[at]
                                                : grey_level(source[at], source[at + 1], source[at + 2]));
            }
            Bytes printed((map.size() - c0 + 7) / 8, 0);
            convert_row(source, printed, m.picture, m.placement, m.job);
            EXPECT_EQ(hex(printed), hex(rule.row(greys, c0, m.job.brightness, m.job.reverse != 0))) << "row " << r;
        }
    }
}

// Fax rows: eight dots a step where every column reads a pixel, through a
// map of consecutive columns and a scaled one, and dot by dot where the map
// runs past the row.
TEST(PrintRaster, BilevelRowsPackEightDotsAsOneByOne) {
    struct Case {
        const char* switches;
        PixelRect window;
        std::size_t source_pixels;
    };
    for (const Case& k :
         {Case{"/OD0 /SO /AL0", {0, 0, 0, 60, 1, 61}, 61}, Case{"/OD0 /SO /AL0 /REV", {0, 0, 0, 60, 1, 61}, 61},
          Case{"/OD0 /SS /AL0", {0, 0, 0, 42, 1, 43}, 61}, Case{"/OD0 /SS /AL0.1", {0, 0, 7, 49, 1, 43}, 61},
          Case{"/OD0 /SS /AL0 /REV", {0, 0, 0, 90, 1, 91}, 61}, Case{"/OD0 /SO /AL0", {0, 0, 0, 60, 1, 61}, 50}}) {
        SCOPED_TRACE(std::string(k.switches) + " cols " + std::to_string(k.window.cols));
        MapJob m(k.switches, {0, 0, 0, 60, 1, 61}, k.window, 61, 1);
        m.picture = bilevel(61, false);
        ASSERT_EQ(m.prepare(), 1);
        const auto map = column_map();
        const std::size_t c0 =
            static_cast<std::size_t>(std::max(0, m.job.dpi * m.job.left_margin / 100 - k.window.left));
        Noise noise{3};
        Bytes source(k.source_pixels);
        for (uint8_t& b : source) b = noise.next() & 1;
        Bytes expected((map.size() - c0 + 7) / 8, 0);
        for (std::size_t c = c0; c < map.size(); ++c) {
            const auto s = static_cast<std::size_t>(map[c]);
            const bool black = s < source.size() && source[s] == 0;
            if (black != (m.job.reverse != 0)) expected[(c - c0) / 8] |= static_cast<uint8_t>(0x80 >> ((c - c0) % 8));
        }
        Bytes printed(expected.size(), 0);
        convert_row(source, printed, m.picture, m.placement, m.job);
        EXPECT_EQ(hex(printed), hex(expected));
    }
}

}  // namespace
}  // namespace engine
