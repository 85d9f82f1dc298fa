/*
 * Checks how picture lines are turned into screen lines: scaling maps, depth changes, dithering,
 * and refusal of bad records or short buffers. A test builds a Picture, runs prepare_conversion on
 * it, sizes the work buffers from the window which that call has fitted, and then converts rows
 * one after another. The maps and tables are shared between calls and stay allocated until
 * finish_conversion, which the fixture calls around each of its tests. Dither error lasts from one
 * row to the next, so the order of rows matters. A returned line points into the source copy or a
 * work buffer and is valid only as long as those are left alone.
 */
#include "engine/display/conversion/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/base/palettes.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// One picture on one screen, every record as the pipeline hands it over.
struct Picture {
    ImageHeader image{};
    ScreenHeader screen{};
    JobContext job{};
    PixelRect window{};
};

// Right and bottom are inclusive, so left 10 with 4 columns gives right 13. PixelRect is filled by
// position as top, bottom, left, right, rows, cols, which is not the order of the arguments here.
void set_window(Picture& p, int left, int top, int cols, int rows) {
    p.window = PixelRect{static_cast<int16_t>(top), static_cast<int16_t>(top + rows - 1), static_cast<int16_t>(left),
                          static_cast<int16_t>(left + cols - 1), static_cast<int16_t>(rows),
                          static_cast<int16_t>(cols)};
}

// Both corners belong to the crop: columns 2 to 11 make 10 columns. The counts are derived here so
// that they agree with the corners; a test that changes a corner directly leaves the counts as
// they were.
void set_crop(Picture& p, int left, int top, int right, int bottom) {
    p.job.crop_left = static_cast<int16_t>(left);
    p.job.crop_top = static_cast<int16_t>(top);
    p.job.crop_right = static_cast<int16_t>(right);
    p.job.crop_bottom = static_cast<int16_t>(bottom);
    p.job.crop_cols = static_cast<int16_t>(right - left + 1);
    p.job.crop_rows = static_cast<int16_t>(bottom - top + 1);
}

// An entry takes three bytes in the order red, green, blue, so entry 34 fills bytes 102 to 104.
// The index must lie in 0 to 255.
void set_palette(std::array<uint8_t, 768>& palette, int index, Rgb c) {
    palette[static_cast<std::size_t>(3 * index)] = c.red;
    palette[static_cast<std::size_t>(3 * index + 1)] = c.green;
    palette[static_cast<std::size_t>(3 * index + 2)] = c.blue;
}

// The standard palette as the display leaves it on a palette screen: 8-bit
// form, background (black) in entry 0, entry 32 black.
void set_standard_palette(ScreenHeader& screen) {
    for (int i = 0; i < 256; ++i) {
        Rgb v = standard_palette_6bit(i);
        set_palette(screen.palette, i, Rgb{dac_to_8bit(v.red), dac_to_8bit(v.green), dac_to_8bit(v.blue)});
    }
    // These two come after the loop, which would otherwise overwrite them. Entries 0 and 32 are
    // now equally black, and the matching tests expect black to come out as 32.
    set_palette(screen.palette, 0, Rgb{0, 0, 0});
    set_palette(screen.palette, 32, Rgb{0, 0, 0});
}

// A whole `width` x `height` picture with its own 4:3 frame in the whole
// screen, best fit, the picture's own palette.
Picture picture(int width, int height, int bits, int screen_width, int screen_height, int screen_bits) {
    Picture p;
    p.image.width = static_cast<int16_t>(width);
    p.image.height = static_cast<int16_t>(height);
    p.image.source_width = static_cast<int16_t>(width);
    p.image.source_height = static_cast<int16_t>(height);
    p.image.bits_per_pixel = static_cast<int16_t>(bits);
    // With -1 there is no given line length, and plane_length works it out from the width.
    p.image.bytes_per_line = -1;
    p.screen.width = static_cast<int16_t>(screen_width);
    p.screen.height = static_cast<int16_t>(screen_height);
    p.screen.bits_per_pixel = static_cast<int16_t>(screen_bits);
    p.screen.bytes_per_line = -1;
    // The scale mode is left at its starting value, which gives best fit. Tests of stretch, size
    // to size and fill set it to 1, 2 or 3 afterwards.
    p.job.palette_mode = 1;
    p.job.mem_mode = 3;
    set_crop(p, 0, 0, width - 1, height - 1);
    set_window(p, 0, 0, screen_width, screen_height);
    return p;
}

void use_standard_palette(Picture& p) {
    // The job's palette mode and the screen's fixed palette are switched together, and the picture
    // keeps its own palette as the source of its colours.
    p.job.palette_mode = 2;
    p.screen.fixed_palette = 1;
    set_standard_palette(p.screen);
}

// Bytes of one plane's pixels: a positive line length from the header wins, otherwise the width is
// rounded up to whole bytes, so 4 pixels take 1 byte and 16 take 2.
int plane_length(const Picture& p) {
    return p.image.bytes_per_line > 0 ? p.image.bytes_per_line : (p.image.width + 7) / 8;
}

// Buffers of exactly the sizes the pipeline gives, so that the sanitizer
// build sees any byte read or written beyond them.
struct Buffers {
    Bytes work1;
    Bytes work2;
};

// Call this after prepare, which can shrink the window: a 1 x 1 picture at its own size leaves one
// column of the 640 asked for, and the buffers must be sized for that one.
Buffers work_buffers(const Picture& p) {
    int cols = p.window.cols;
    // A row is at most three bytes per column, or four planes with one spare byte each. The planes
    // need more only in very narrow windows: one column takes 4 * (1 + 1) = 8 bytes against 3.
    std::size_t size = static_cast<std::size_t>(std::max(3 * cols, 4 * ((cols + 7) / 8 + 1)));
    // The source's planes may be wider than the window, as when a crop or a smaller window cuts
    // the row, so a four-plane source sets its own lower limit.
    if (p.image.bits_per_pixel == 4) size = std::max(size, static_cast<std::size_t>(4 * (plane_length(p) + 1)));
    // The filler 0xEE is not zero, so a test can tell bytes that were cleared from bytes that were
    // not written.
    return Buffers{Bytes(size, 0xEE), Bytes(size, 0xEE)};
}

std::size_t source_size(const Picture& p) {
    int width = p.image.width;
    switch (p.image.bits_per_pixel) {
        // Planes lie plane_length + 1 bytes apart. With the length taken from the width the first
        // term is the larger, 66 against 8 for 4 pixels; the second matters when the header gives
        // a much longer line.
        case 4: return static_cast<std::size_t>(std::max(width / 2 + 64, 4 * (plane_length(p) + 1)));
        case 16: case 24: case 32: return static_cast<std::size_t>(3 * width);
        default: return static_cast<std::size_t>(width);
    }
}

// Four planes `stride` bytes apart from 4-bit indices, pixel 0 at bit 7 of byte 0.
Bytes planes_of(const std::vector<int>& indices, int stride, std::size_t size = 0) {
    Bytes planes(std::max<std::size_t>(size, static_cast<std::size_t>(4 * stride)), 0);
    // Bit k of an index goes to plane k. Index 4 in column 2 with stride 2 sets only bit 2, so
    // byte 2 * 2 + 0 = 4 receives 0x80 >> 2 = 0x20. Columns without an index stay 0, so an empty
    // list gives a row of index 0.
    for (std::size_t j = 0; j < indices.size(); ++j)
        for (int k = 0; k < 4; ++k)
            if (indices[j] & (1 << k)) planes[static_cast<std::size_t>(k * stride) + j / 8] |= 0x80 >> (j % 8);
    return planes;
}

// The inverse of planes_of: one bit is taken from each plane at the column's place and put back at
// bit k. The column counts from the plane's first bit, so callers must add the window's bit phase
// themselves.
int index_at(const uint8_t* planes, int stride, int column) {
    int index = 0;
    for (int k = 0; k < 4; ++k) index |= ((planes[k * stride + column / 8] >> (7 - column % 8)) & 1) << k;
    return index;
}

// Low byte first, whatever the machine's own byte order: 0x5400 becomes 0x00, 0x54.
Bytes words(const std::vector<uint16_t>& values) {
    Bytes bytes;
    for (uint16_t w : values) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

// The shift binds tighter than the or, so only the high byte is moved up.
uint16_t word_at(const uint8_t* line, int j) { return static_cast<uint16_t>(line[2 * j] | line[2 * j + 1] << 8); }

// Brackets each test with finish_conversion and compares the pool's block count before and after,
// so a table that is not released fails the test that caused it.
class Conversion : public testing::Test {
protected:
    void SetUp() override {
        // The tables are given up before the count is taken; otherwise blocks from an earlier test
        // would be part of the baseline.
        finish_conversion();
        before_ = block_pool_stats();
    }
    void TearDown() override {
        finish_conversion();
        EXPECT_EQ(block_pool_stats().blocks_in_use, before_.blocks_in_use) << "a table outlived finish_conversion";
    }

    OutputSize prepare(Picture& p) {
        // Starts at -1 so that a size which prepare_conversion did not fill in cannot pass for a
        // real one.
        OutputSize size{-1, -1};
        EXPECT_EQ(prepare_conversion(p.job, p.window, size, p.image, p.screen), 1);
        return size;
    }

    // Converts `source` (copied into a buffer of the pipeline's size) and
    // checks that it came back unchanged.
    ConvertedLine convert(Picture& p, const Bytes& source, Buffers& buffers) {
        // The copy is a member because some conversions return a pointer into the source itself,
        // which must stay valid after this call. The next call replaces it, and with it any such
        // line.
        source_.assign(source.begin(), source.end());
        // Short test data is padded with zeros to the full line length, since convert_line gives
        // back an empty row for a source that is one byte short.
        source_.resize(source_size(p), 0);
        Bytes unchanged = source_;
        ConvertedLine line = convert_line(source_, buffers.work1, buffers.work2, p.image,
                                          p.window, p.job, p.screen);
        EXPECT_EQ(source_, unchanged) << "the source line was changed";
        return line;
    }

    const uint8_t* source_data() const { return source_.data(); }

    BlockPoolStats before_;
    Bytes source_;
};

// ---- scaling ----

TEST_F(Conversion, BestFitSizes) {
    struct Case {
        int width, height, source_width, source_height, screen_width, screen_height, window_cols, window_rows;
        int cols, rows;
    };
    // Sizes are cut, not rounded: the 1700 x 2200 page fills 480 rows and needs 480 * 1700 / 2200
    // = 370.9 columns, which gives 370. The 1000 x 100 strip is limited by the width instead and
    // gets 640 * 100 / 1000 = 64 rows.
    for (Case c : {
             Case{640, 480, 640, 480, 640, 480, 640, 480, 640, 480},
             Case{320, 200, 320, 200, 640, 480, 640, 480, 640, 480},    // a 320 x 200 screen's pixels are 4:3 of it
             Case{1700, 2200, 200, 200, 640, 480, 640, 480, 370, 480},  // square pixels of a DCX page
             Case{100, 100, 100, 100, 640, 350, 640, 350, 480, 350},    // widened by 640 x 3 / (350 x 4)
             Case{320, 200, 320, 200, 640, 480, 320, 240, 320, 240},
             Case{1000, 100, 50, 50, 640, 480, 640, 480, 640, 64},
             Case{300, 300, 0, 0, 640, 480, 640, 480, 480, 480},  // no frame of reference: its own, square
         }) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " frame " << c.source_width << "x"
                                        << c.source_height << " on " << c.screen_width << "x" << c.screen_height);
        Picture p = picture(c.width, c.height, 8, c.screen_width, c.screen_height, 8);
        p.image.source_width = static_cast<int16_t>(c.source_width);
        p.image.source_height = static_cast<int16_t>(c.source_height);
        set_window(p, 0, 0, c.window_cols, c.window_rows);
        OutputSize size = prepare(p);
        EXPECT_EQ(size.cols, c.cols);
        EXPECT_EQ(size.rows, c.rows);
        // The window is changed in place to the fitted size, with its inclusive edges moved to
        // match. Buffer sizes and later rows depend on this.
        EXPECT_EQ(p.window.cols, c.cols);
        EXPECT_EQ(p.window.rows, c.rows);
        EXPECT_EQ(p.window.right, c.cols - 1);
        EXPECT_EQ(p.window.bottom, c.rows - 1);
        finish_conversion();
    }
}

TEST_F(Conversion, BestFitMaps) {
    Picture same = picture(640, 480, 8, 640, 480, 8);
    // The following prepare calls come without finish_conversion between them, so a new
    // preparation must release the earlier maps or TearDown would still find them in use.
    prepare(same);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(conversion_row_map()[static_cast<std::size_t>(i)], i);
    for (int j = 0; j < 640; ++j) ASSERT_EQ(conversion_column_map()[static_cast<std::size_t>(j)], j);

    // 1700 x 2200 page: steps 1700 / (4080 / 11) and 2200 / 480.
    Picture page = picture(1700, 2200, 1, 640, 480, 8);
    page.image.source_width = page.image.source_height = 200;
    prepare(page);
    EXPECT_EQ(conversion_column_map()[1], 4);
    // This is 1691. A step taken from the cut width of 370 would give 369 * 1700 / 370 = 1695, so
    // the map has to use the exact width of 4080 / 11.
    EXPECT_EQ(conversion_column_map()[369], 369 * 18700 / 4080);
    EXPECT_EQ(conversion_row_map()[1], 4);
    EXPECT_EQ(conversion_row_map()[479], 2195);

    // A crop's maps start at its corner and step through it only.
    Picture cropped = picture(640, 480, 8, 640, 480, 8);
    set_crop(cropped, 100, 50, 419, 289);
    OutputSize size = prepare(cropped);
    EXPECT_EQ(size.cols, 640);
    EXPECT_EQ(size.rows, 480);
    EXPECT_EQ(conversion_column_map()[0], 100);
    // The crop is 320 x 240 on 640 x 480, a step of one half: 100 + 3 / 2 = 101.5 is cut to 101,
    // and the last column reaches 100 + 319.5, cut to 419.
    EXPECT_EQ(conversion_column_map()[3], 101);
    EXPECT_EQ(conversion_column_map()[639], 419);
    EXPECT_EQ(conversion_row_map()[479], 289);
}

TEST_F(Conversion, StretchMaps) {
    Picture p = picture(20, 6, 8, 640, 480, 8);
    p.job.scale_mode = 1;
    set_crop(p, 2, 0, 11, 5);
    set_window(p, 10, 20, 4, 3);
    OutputSize size = prepare(p);
    EXPECT_EQ(size.cols, 4);
    EXPECT_EQ(size.rows, 3);
    auto columns = conversion_column_map();
    auto rows = conversion_row_map();
    // Ten crop columns over four window columns give a step of 2.5: 2, 4.5, 7 and 9.5, cut to
    // whole columns. The six rows over three give a step of 2.
    EXPECT_EQ(std::vector<int16_t>(columns.begin(), columns.end()), (std::vector<int16_t>{2, 4, 7, 9}));
    EXPECT_EQ(std::vector<int16_t>(rows.begin(), rows.end()), (std::vector<int16_t>{0, 2, 4}));
    EXPECT_EQ(p.window.left, 10);
    EXPECT_EQ(p.window.top, 20);
}

TEST_F(Conversion, SizeToSizeCutsOrKeepsItsOwnSize) {
    struct Case {
        int width, height, window_cols, window_rows, cols, rows;
    };
    for (Case c : {Case{700, 500, 640, 480, 640, 480}, Case{100, 50, 640, 480, 100, 50}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Picture p = picture(c.width, c.height, 8, 640, 480, 8);
        p.job.scale_mode = 2;
        set_crop(p, 3, 2, c.width - 1, c.height - 1);
        set_window(p, 5, 7, c.window_cols - 5, c.window_rows - 7);
        OutputSize size = prepare(p);
        // The smaller of crop and window wins. The 700-wide picture is cut to the window's 635
        // columns, while the 100-wide one keeps the 97 columns of its crop.
        EXPECT_EQ(size.cols, std::min(c.cols - 3, c.window_cols - 5));
        EXPECT_EQ(size.rows, std::min(c.rows - 2, c.window_rows - 7));
        EXPECT_EQ(p.window.left, 5);
        EXPECT_EQ(p.window.top, 7);
        EXPECT_EQ(conversion_column_map()[0], 3);
        // One source pixel per screen pixel: column 10 lies ten past the crop's left edge at 3,
        // and row 10 ten past its top edge at 2.
        EXPECT_EQ(conversion_column_map()[10], 13);
        EXPECT_EQ(conversion_row_map()[10], 12);
        finish_conversion();
    }
}

TEST_F(Conversion, FillCutsTheLongerWayAndPinsTheEnds) {
    // Square pixels, 400 x 100: the height fills 480 rows, 1920 columns are cut to 640.
    Picture wide = picture(400, 100, 8, 640, 480, 8);
    wide.job.scale_mode = 3;
    wide.image.source_width = wide.image.source_height = 100;
    OutputSize size = prepare(wide);
    EXPECT_EQ(size.cols, 640);
    EXPECT_EQ(size.rows, 480);
    EXPECT_EQ(conversion_column_map()[1], 0);
    // The scale is 480 / 100 = 4.8, so column 24 comes from 24 / 4.8 = 5, and column 638 from
    // 132.9, cut to 132.
    EXPECT_EQ(conversion_column_map()[24], 5);
    EXPECT_EQ(conversion_column_map()[638], 132);
    EXPECT_EQ(conversion_column_map()[639], 399);  // the last entry is the crop's last column
    EXPECT_EQ(conversion_row_map()[24], 5);
    EXPECT_EQ(conversion_row_map()[479], 99);

    Picture tall = picture(100, 400, 8, 640, 480, 8);
    tall.job.scale_mode = 3;
    tall.image.source_width = tall.image.source_height = 100;
    size = prepare(tall);
    EXPECT_EQ(size.cols, 640);
    EXPECT_EQ(size.rows, 480);
    // Here the width fills 640 columns at a scale of 6.4, and the 2560 rows this would need are
    // cut to 480. Row 32 comes from 5 and row 478 from 74.7, cut to 74; the last entry then jumps
    // to the crop's last row.
    EXPECT_EQ(conversion_row_map()[32], 5);
    EXPECT_EQ(conversion_row_map()[478], 74);
    EXPECT_EQ(conversion_row_map()[479], 399);
    EXPECT_EQ(conversion_column_map()[639], 99);

    // A crop takes its size from the whole picture's scale.
    Picture cropped = picture(400, 100, 8, 640, 480, 8);
    cropped.job.scale_mode = 3;
    cropped.image.source_width = cropped.image.source_height = 100;
    set_crop(cropped, 100, 0, 199, 99);
    size = prepare(cropped);
    // The whole picture's scale of 4.8 makes 480 columns of the crop's 100. Fitting the crop
    // itself to the screen's width would have given 640.
    EXPECT_EQ(size.cols, 480);
    EXPECT_EQ(conversion_column_map()[0], 100);
    EXPECT_EQ(conversion_column_map()[24], 105);
    EXPECT_EQ(conversion_column_map()[479], 199);
}

// ---- the conversion matrix ----

// Four pixels: black, white, red (170, 0, 0) and blue (0, 0, 170), exact
// standard colours, as indices 0..3 (palette), 0, 15, 4, 1 (planes) or triples.
Bytes matrix_source(int bits) {
    if (bits == 8) return Bytes{0, 1, 2, 3};
    if (bits == 4) return planes_of({0, 15, 4, 1}, 2);
    return Bytes{0, 0, 0, 255, 255, 255, 170, 0, 0, 0, 0, 170};
}

void set_matrix_palette(ImageHeader& image) {
    // The comparison below picks the row as 0 or 1, so a four-plane picture gets its colours at 0,
    // 15, 4 and 1 and the other depths at 0 to 3. This must match matrix_source.
    const int indices[2][4] = {{0, 1, 2, 3}, {0, 15, 4, 1}};
    const Rgb colours[4] = {{0, 0, 0}, {255, 255, 255}, {170, 0, 0}, {0, 0, 170}};
    for (int k = 0; k < 4; ++k) set_palette(image.palette, indices[image.bits_per_pixel == 4][k], colours[k]);
}

// Repeats whole pixels, not bytes, which is what a row of twice the width must show when every
// source column is used twice. The input length must be a multiple of bytes_per_pixel.
Bytes doubled(const Bytes& pixels, int bytes_per_pixel) {
    Bytes out;
    for (std::size_t j = 0; j < pixels.size(); j += static_cast<std::size_t>(bytes_per_pixel))
        for (int twice = 0; twice < 2; ++twice)
            out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(j),
                       pixels.begin() + static_cast<std::ptrdiff_t>(j) + bytes_per_pixel);
    return out;
}

TEST_F(Conversion, MatrixOfSourceAndOutputDepths) {
    enum Returned { work, source_itself };
    struct Case {
        int source_bits, screen_bits, palette_mode, mem_mode;
        bool mapped;
        Bytes expected;
        int stride;
        Returned returned;
    };
    const Bytes triples{0, 0, 0, 255, 255, 255, 170, 0, 0, 0, 0, 170};
    const Bytes planar = planes_of({0, 15, 4, 1}, 2);
    const Bytes planar_doubled = planes_of({0, 0, 15, 15, 4, 4, 1, 1}, 2);
    // Each channel is cut to five bits: 170 >> 3 = 21, which is 0x5400 as red and 0x0015 as blue.
    const Bytes hi = words({0x0000, 0x7FFF, 0x5400, 0x0015});
    // For triples to 15 bits, white leaves 255 - 248 = 7 in each channel, so the red after it is
    // 170 + 7 = 177, field 22, giving 0x5800. With doubled pixels two whites leave 14: red becomes
    // 184, field 23, and green and blue reach field 1, giving 0x5C21.
    const Case cases[] = {
        // palette indices
        {8, 8, 1, 3, false, {0, 1, 2, 3}, 0, source_itself},
        {8, 8, 1, 3, true, {0, 0, 1, 1, 2, 2, 3, 3}, 0, work},
        {8, 8, 2, 3, false, {32, 15, 4, 34}, 0, work},  // black never takes entry 0
        {8, 8, 2, 3, true, {32, 32, 15, 15, 4, 4, 34, 34}, 0, work},
        {8, 4, 1, 3, false, planar, 2, work},
        {8, 4, 1, 3, true, planar_doubled, 2, work},
        {8, 15, 1, 3, false, hi, 0, work},
        {8, 15, 1, 3, true, doubled(hi, 2), 0, work},
        {8, 24, 1, 3, false, triples, 0, work},
        {8, 24, 1, 3, true, doubled(triples, 3), 0, work},
        {8, 15, 1, 1, false, triples, 0, work},  // a memory image keeps triples
        // four planes
        {4, 8, 1, 3, false, {0, 15, 4, 1}, 0, work},
        {4, 8, 2, 3, true, {0, 0, 15, 15, 4, 4, 1, 1}, 0, work},
        {4, 4, 1, 3, false, planar, 2, work},
        {4, 4, 2, 3, false, planar, 2, work},
        {4, 4, 1, 3, true, planar_doubled, 2, work},
        {4, 4, 2, 3, true, planar_doubled, 2, work},
        {4, 15, 1, 3, false, hi, 0, work},
        {4, 15, 1, 3, true, doubled(hi, 2), 0, work},
        {4, 24, 1, 3, false, triples, 0, work},
        {4, 24, 1, 3, true, doubled(triples, 3), 0, work},
        // triples; the 15-bit error carries from pixel to pixel
        {24, 8, 2, 3, false, {32, 15, 4, 34}, 0, work},
        {24, 8, 2, 3, true, {32, 32, 15, 15, 4, 4, 34, 34}, 0, work},
        {24, 4, 2, 3, false, planar, 2, work},
        {24, 4, 2, 3, true, planar_doubled, 2, work},
        {24, 15, 1, 3, false, words({0x0000, 0x7FFF, 0x5800, 0x0016}), 0, work},
        {24, 15, 1, 3, true, words({0, 0, 0x7FFF, 0x7FFF, 0x5C21, 0x5400, 0x0016, 0x0015}), 0, work},
        {24, 24, 1, 3, false, triples, 0, source_itself},
        {24, 32, 1, 3, true, doubled(triples, 3), 0, work},
        {24, 15, 1, 1, false, triples, 0, source_itself},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source_bits << " bits to " << c.screen_bits << ", palette mode "
                                        << c.palette_mode << ", mem mode " << c.mem_mode
                                        << (c.mapped ? ", mapped" : ", direct"));
        Picture p = picture(4, 2, c.source_bits, 640, 480, c.screen_bits);
        set_matrix_palette(p.image);
        p.job.scale_mode = 1;
        p.job.mem_mode = static_cast<int16_t>(c.mem_mode);
        if (c.palette_mode == 2) use_standard_palette(p);
        // Four columns for four pixels make the column map one to one, which allows the direct
        // path; eight columns use each pixel twice and force the row through the map.
        set_window(p, 0, 0, c.mapped ? 8 : 4, 2);
        prepare(p);
        Buffers buffers = work_buffers(p);
        ConvertedLine line = convert(p, matrix_source(c.source_bits), buffers);
        // A stride of 0 marks packed pixels. Both planar widths give 2, one byte of pixels and the
        // spare byte.
        EXPECT_EQ(line.plane_stride, c.stride);
        if (c.returned == source_itself) EXPECT_EQ(line.pixels.data(), source_data());
        else EXPECT_TRUE(line.pixels.data() == buffers.work1.data() || line.pixels.data() == buffers.work2.data());
        // Only the expected bytes are compared, since the buffer behind the line is longer than
        // the row.
        Bytes got(line.pixels.data(), line.pixels.data() + c.expected.size());
        EXPECT_EQ(got, c.expected);
        finish_conversion();
    }
}

TEST_F(Conversion, DirectPathStartsAtTheCropsLeftEdge) {
    Picture indexed = picture(10, 2, 8, 640, 480, 8);
    indexed.job.scale_mode = 2;
    set_crop(indexed, 3, 0, 9, 1);
    prepare(indexed);
    Buffers buffers = work_buffers(indexed);
    ConvertedLine line = convert(indexed, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, buffers);
    // Nothing has to be converted, so the line is the source itself from the crop's first pixel
    // on: three pixels of one byte here, one pixel of three bytes in the second half.
    EXPECT_EQ(line.pixels.data(), source_data() + 3);
    finish_conversion();

    Picture triples = picture(3, 2, 24, 640, 480, 24);
    triples.job.scale_mode = 2;
    set_crop(triples, 1, 0, 2, 1);
    prepare(triples);
    buffers = work_buffers(triples);
    line = convert(triples, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, buffers);
    EXPECT_EQ(line.pixels.data(), source_data() + 3);
}

TEST_F(Conversion, PlanarRowsLandAtTheWindowsBitPhase) {
    struct Case {
        int crop_left, window_left, mem_mode;
    };
    std::vector<int> indices(16);
    // Since 7 is odd, the sixteen values are all different, so a row shifted by even one column
    // cannot match.
    for (int c = 0; c < 16; ++c) indices[static_cast<std::size_t>(c)] = (c * 7 + 3) & 15;
    // The cases cover shifts both ways and none: from bit 5 to 2 is three to the left, from 5 to 6
    // one to the right. Window left 7 with all 16 columns ends at bit 23, the last bit of the
    // spare third byte.
    for (Case c : {Case{5, 2, 3}, Case{5, 6, 3}, Case{3, 3, 3}, Case{0, 7, 3}, Case{5, 2, 1}, Case{6, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << "crop left " << c.crop_left << ", window left " << c.window_left
                                        << ", mem mode " << c.mem_mode);
        Picture p = picture(16, 2, 4, 640, 480, 4);
        p.job.scale_mode = 2;
        p.job.mem_mode = static_cast<int16_t>(c.mem_mode);
        set_crop(p, c.crop_left, 0, 15, 1);
        int cols = 16 - c.crop_left;
        set_window(p, c.window_left, 0, cols, 2);
        prepare(p);
        Buffers buffers = work_buffers(p);
        ConvertedLine line = convert(p, planes_of(indices, 3), buffers);
        ASSERT_EQ(line.plane_stride, 3);
        // On the screen the first pixel sits at the window's own bit within a byte. In memory mode
        // 1 the row starts at bit 7 of the first byte, wherever the window lies.
        int phase = c.mem_mode == 1 ? 0 : c.window_left & 7;
        for (int j = 0; j < cols; ++j)
            EXPECT_EQ(index_at(line.pixels.data(), 3, phase + j), indices[static_cast<std::size_t>(c.crop_left + j)])
                << "column " << j;
        finish_conversion();
    }

    // Rows dithered to 16 colours are shifted the same way.
    Picture indexed = picture(4, 2, 8, 640, 480, 4);
    set_matrix_palette(indexed.image);
    indexed.job.scale_mode = 2;
    set_window(indexed, 3, 0, 4, 2);
    prepare(indexed);
    Buffers buffers = work_buffers(indexed);
    ConvertedLine line = convert(indexed, matrix_source(8), buffers);
    std::vector<int> got;
    // Seven columns are read for four pixels: the three in front of the window must be zero bits,
    // followed by indices 0, 15, 4 and 1.
    for (int column = 0; column < 7; ++column) got.push_back(index_at(line.pixels.data(), line.plane_stride, column));
    EXPECT_EQ(got, (std::vector<int>{0, 0, 0, 0, 15, 4, 1}));
}

TEST(ShiftPlanes, OnePositionAcrossBytesWithZeroEntering) {
    // Eight bytes are four planes of two bytes. Plane 0 ends in a set bit and plane 1 starts with
    // one, so a bit leaking from one plane into its neighbour would show in either direction.
    Bytes planes{0x81, 0x01, 0xFF, 0x80, 0x00, 0x00, 0x01, 0x80};
    Bytes right = planes;
    shift_planes_right(right);
    EXPECT_EQ(right, (Bytes{0x40, 0x80, 0x7F, 0xC0, 0x00, 0x00, 0x00, 0xC0}));
    Bytes left = planes;
    shift_planes_left(left);
    EXPECT_EQ(left, (Bytes{0x02, 0x02, 0xFF, 0x00, 0x00, 0x00, 0x03, 0x00}));
}

// ---- colour matching and error diffusion ----

TEST_F(Conversion, NearestColourOfEachPaletteScreen) {
    struct Case {
        int screen_bits;
        Rgb colour;
        int index;
    };
    // Each picture is a single pixel, so no error from a neighbour can change the match.
    for (Case c : {Case{8, {0, 0, 0}, 32}, Case{8, {255, 255, 255}, 15}, Case{8, {170, 0, 0}, 4},
                   Case{8, {85, 85, 255}, 75}, Case{8, {0, 0, 170}, 34}, Case{8, {20, 20, 20}, 32},
                   Case{2, {0, 255, 255}, 1}, Case{2, {255, 0, 255}, 2}, Case{2, {250, 250, 250}, 3},
                   Case{2, {10, 10, 10}, 0}, Case{1, {200, 200, 200}, 1}, Case{1, {100, 100, 100}, 0}}) {
        SCOPED_TRACE(testing::Message() << c.screen_bits << " bits, colour " << int{c.colour.red} << ","
                                        << int{c.colour.green} << "," << int{c.colour.blue});
        Picture p = picture(1, 1, 24, 640, 480, c.screen_bits);
        p.job.scale_mode = 2;
        use_standard_palette(p);
        // The smaller screens replace the first four or two entries; the standard colours left
        // behind them must not be chosen.
        if (c.screen_bits == 2)
            for (int i = 0; i < 4; ++i) set_palette(p.screen.palette, i, cga_palette[static_cast<std::size_t>(i)]);
        if (c.screen_bits == 1)
            for (int i = 0; i < 2; ++i) set_palette(p.screen.palette, i, mono_palette[static_cast<std::size_t>(i)]);
        prepare(p);
        Buffers buffers = work_buffers(p);
        ConvertedLine line = convert(p, Bytes{c.colour.red, c.colour.green, c.colour.blue}, buffers);
        EXPECT_EQ(line.pixels.data()[0], c.index);
        finish_conversion();
    }
}

TEST_F(Conversion, OwnPaletteOnAPaletteScreenKeepsTheIndices) {
    Picture p = picture(4, 1, 8, 640, 480, 8);
    p.job.scale_mode = 1;
    set_window(p, 0, 0, 8, 1);
    prepare(p);
    Buffers buffers = work_buffers(p);
    ConvertedLine line = convert(p, Bytes{0, 7, 200, 255}, buffers);
    // With the picture's own palette on the screen no colour is matched, so even 0 stays 0 here,
    // unlike black on the standard palette.
    EXPECT_EQ(Bytes(line.pixels.data(), line.pixels.data() + 8), (Bytes{0, 0, 7, 7, 200, 200, 255, 255}));
}

TEST_F(Conversion, SixteenColourErrorRunsIntoTheNextRow) {
    Picture p = picture(4, 2, 8, 640, 480, 4);
    p.job.scale_mode = 2;
    set_palette(p.image.palette, 0, Rgb{60, 60, 60});
    prepare(p);
    Buffers buffers = work_buffers(p);
    std::vector<std::vector<int>> rows;
    for (int row = 0; row < 2; ++row) {
        ConvertedLine line = convert(p, Bytes{0, 0, 0, 0}, buffers);
        std::vector<int> got;
        for (int j = 0; j < 4; ++j) got.push_back(index_at(line.pixels.data(), line.plane_stride, j));
        rows.push_back(got);
    }
    // The running value is 60, which stays black; then 120, which becomes 170 and leaves -50; then
    // 10 and 70, both black. The last 70 is carried on.
    EXPECT_EQ(rows[0], (std::vector<int>{0, 7, 0, 0}));
    // The row runs 130, which leaves -40, then 20, 80 and 140. The 80 still counts as black and
    // the 140 does not.
    EXPECT_EQ(rows[1], (std::vector<int>{7, 0, 0, 7}));  // 60 plus the 70 left by the last pixel
}

TEST_F(Conversion, SmallErrorsVanishOnlyInThePlanarDither) {
    // A dark grey (9, 9, 9) everywhere: the planar dither drops each error of
    // 9, the 16-colour dither of the same colour adds them up.
    Picture planar = picture(16, 3, 4, 640, 480, 4);
    planar.job.scale_mode = 2;
    set_palette(planar.image.palette, 0, Rgb{9, 9, 9});
    // Switching to the standard palette makes this four-plane row go through the dither; the later
    // 16-colour picture keeps palette mode 1.
    use_standard_palette(planar);
    prepare(planar);
    Buffers buffers = work_buffers(planar);
    for (int row = 0; row < 3; ++row) {
        ConvertedLine line = convert(planar, planes_of({}, 3), buffers);
        for (int j = 0; j < 16; ++j) ASSERT_EQ(index_at(line.pixels.data(), line.plane_stride, j), 0) << row << "," << j;
    }
    finish_conversion();

    Picture indexed = picture(16, 1, 8, 640, 480, 4);
    indexed.job.scale_mode = 2;
    set_palette(indexed.image.palette, 0, Rgb{9, 9, 9});
    prepare(indexed);
    buffers = work_buffers(indexed);
    ConvertedLine line = convert(indexed, Bytes(16, 0), buffers);
    // Nine pixels have added up to 81 here, still short of 85.
    EXPECT_EQ(index_at(line.pixels.data(), line.plane_stride, 8), 0);
    EXPECT_EQ(index_at(line.pixels.data(), line.plane_stride, 9), 7);  // ten times 9 reaches 85
}

TEST_F(Conversion, HiColourErrorIsHeldTo255AndCarried) {
    Picture p = picture(40, 2, 24, 640, 480, 15);
    p.job.scale_mode = 2;
    prepare(p);
    Buffers buffers = work_buffers(p);
    // The returned line is dropped: this row is converted for the error it leaves. Forty pixels
    // times 7 is 280, more than one channel value can hold.
    convert(p, Bytes(120, 255), buffers);  // each white pixel leaves 7 more
    ConvertedLine line = convert(p, Bytes(120, 0), buffers);
    EXPECT_EQ(word_at(line.pixels.data(), 0), 0x7FFF);  // black plus 255
    EXPECT_EQ(word_at(line.pixels.data(), 1), 0x0000);  // 280 unheld would have left 32
}

TEST_F(Conversion, HiColourDitherKeepsEveryLevelOnAverage) {
    // Every 8-bit level in each channel: 64 pixels of 5-bit fields, each the
    // level's own field or the next, sum to the level within one step.
    const int n = 64;
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        Rgb colour{static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>((v * 7) & 255)};
        Picture p = picture(n, 1, 24, 640, 480, 15);
        p.job.scale_mode = 2;
        prepare(p);
        Buffers buffers = work_buffers(p);
        Bytes source;
        for (int j = 0; j < n; ++j) source.insert(source.end(), {colour.red, colour.green, colour.blue});
        ConvertedLine line = convert(p, source, buffers);
        const int shifts[3] = {10, 5, 0};
        const int levels[3] = {colour.red, colour.green, colour.blue};
        for (int k = 0; k < 3; ++k) {
            int sum = 0;
            for (int j = 0; j < n; ++j) {
                int field = (word_at(line.pixels.data(), j) >> shifts[k]) & 31;
                // The carried error stays below 8 for levels up to 248, so it can raise a field by
                // one at most. Level 12, for example, alternates between fields 1 and 2.
                ASSERT_TRUE(field == levels[k] >> 3 || field == (levels[k] >> 3) + 1) << "channel " << k;
                sum += field * 8;
            }
            // What is missing from the sum is the error left after the last pixel, 0 to 7. Above
            // 248 the field stops at 31, so the sum falls further and further behind and is not
            // compared.
            if (levels[k] <= 248) {
                EXPECT_LE(sum, n * levels[k]) << "channel " << k;
                EXPECT_GT(sum, n * levels[k] - 8) << "channel " << k;
            }
        }
        // One level's error must not reach the next. At v = 36 blue is 252 and leaves 4 per pixel,
        // up to the limit of 255; carried over, it would turn the first blue field of v = 37,
        // level 3, into 31.
        finish_conversion();
    }
}

TEST_F(Conversion, EveryPaletteEntryToFifteenAndTwentyFourBits) {
    for (int screen_bits : {15, 24}) {
        Picture p = picture(256, 1, 8, 640, 480, screen_bits);
        p.job.scale_mode = 2;
        Bytes source(256);
        for (int i = 0; i < 256; ++i) {
            set_palette(p.image.palette, i, Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                                static_cast<uint8_t>((i * 37) & 255)});
            source[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
        }
        prepare(p);
        Buffers buffers = work_buffers(p);
        ConvertedLine line = convert(p, source, buffers);
        for (int i = 0; i < 256; ++i) {
            const uint8_t* entry = &p.image.palette[static_cast<std::size_t>(3 * i)];
            // Palette colours are simply cut to five bits, with no error carried from entry to
            // entry. Entry 10 is (10, 245, 114), fields 1, 30 and 14, which make 0x07CE.
            if (screen_bits == 15)
                ASSERT_EQ(word_at(line.pixels.data(), i), (entry[0] >> 3) << 10 | (entry[1] >> 3) << 5 | entry[2] >> 3) << i;
            else
                ASSERT_TRUE(std::equal(entry, entry + 3, line.pixels.data() + 3 * i)) << i;
        }
        finish_conversion();
    }
}

// ---- lifecycle and bad records ----

struct PoolLimit {
    // Limits the pool for one scope. The destructor puts the limit back to 0 even when a failed
    // assertion leaves the test early, so later tests are not held to it.
    explicit PoolLimit(std::size_t bytes) { block_pool_set_limit(bytes); }
    ~PoolLimit() { block_pool_set_limit(0); }
};

TEST_F(Conversion, NoMemoryLeavesNothingAllocated) {
    // Pieces are 16 bytes larger than the block: row map 960, column map 1280, cube table 256.
    for (std::size_t room : {1, 976, 976 + 1296, 976 + 1296 + 271}) {
        SCOPED_TRACE(room);
        Picture p = picture(640, 480, 24, 640, 480, 8);
        use_standard_palette(p);
        // The limit counts what the pool already holds, so the room is added to the bytes in use
        // at this moment.
        PoolLimit limit(block_pool_stats().bytes_in_use + room);
        OutputSize size{};
        EXPECT_EQ(prepare_conversion(p.job, p.window, size, p.image, p.screen), 0);
        EXPECT_EQ(block_pool_stats().blocks_in_use, before_.blocks_in_use);
        // A failure in a later block must also withdraw the maps that had already been allocated.
        EXPECT_TRUE(conversion_row_map().empty());
        finish_conversion();
    }
    Picture p = picture(640, 480, 24, 640, 480, 8);
    use_standard_palette(p);
    // With the one missing byte added, the same preparation succeeds and holds exactly its three
    // blocks.
    PoolLimit limit(block_pool_stats().bytes_in_use + 976 + 1296 + 272);
    prepare(p);
    EXPECT_EQ(block_pool_stats().blocks_in_use, before_.blocks_in_use + 3);
}

TEST_F(Conversion, ContradictoryRecordsAreRefused) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*spoil)(Picture&);
    };
    // Every case starts from a valid 640 x 480 picture and breaks one condition. Column 640 is
    // just past the edge, since the last valid one is 639.
    for (Case c : {Case{"crop past the right edge", [](Picture& p) { p.job.crop_right = 640; }},
                   Case{"crop above the top", [](Picture& p) { p.job.crop_top = -1; }},
                   Case{"crop turned round", [](Picture& p) { p.job.crop_left = 300, p.job.crop_right = 200; }},
                   Case{"empty window", [](Picture& p) { p.window.cols = 0; }},
                   Case{"no screen", [](Picture& p) { p.screen.width = 0; }},
                   Case{"no picture", [](Picture& p) { p.image.height = 0; }}}) {
        SCOPED_TRACE(c.what);
        Picture p = picture(640, 480, 8, 640, 480, 8);
        c.spoil(p);
        OutputSize size{};
        EXPECT_EQ(prepare_conversion(p.job, p.window, size, p.image, p.screen), 0);
        // A refusal must leave no table allocated, so the next case can start without
        // finish_conversion.
        EXPECT_EQ(block_pool_stats().blocks_in_use, before_.blocks_in_use);
    }
}

TEST_F(Conversion, DepthsOutsideTheMatrixGiveABlankRow) {
    struct Case {
        int source_bits, screen_bits;
    };
    for (Case c : {Case{8, 16}, Case{24, 16}, Case{15, 8}, Case{4, 3}}) {
        SCOPED_TRACE(testing::Message() << c.source_bits << " to " << c.screen_bits);
        Picture p = picture(8, 1, c.source_bits, 640, 480, c.screen_bits);
        p.job.scale_mode = 2;
        // Preparation accepts these depths and returns 1; it is convert_line that answers them
        // with zeros.
        prepare(p);
        Buffers buffers = work_buffers(p);
        ConvertedLine line = convert(p, Bytes{}, buffers);
        EXPECT_EQ(line.pixels.data(), buffers.work1.data());
        // The whole of work1 is checked, not just the row, and it was filled with 0xEE, so the
        // zeros have to be written by the conversion.
        EXPECT_TRUE(std::all_of(buffers.work1.begin(), buffers.work1.end(), [](uint8_t b) { return b == 0; }));
        finish_conversion();
    }
}

// A source short of the reader's line, or a work line short of the
// pipeline's size, would be read or written past its end: the row comes back
// empty and neither work line is touched.
TEST_F(Conversion, ShortBuffersGiveAnEmptyRowAndStayUntouched) {
    struct Case {
        int source_bits, screen_bits, scale_mode;
    };
    enum Short { source, work1, work2 };
    // Scale mode 0 enlarges 40 columns to fill the screen and uses the column map, mode 2 takes
    // the direct path. The 8 to 8 case could return the source without a work line, yet a short
    // work line must still be refused.
    for (Case c : {Case{8, 8, 2}, Case{8, 24, 0}, Case{24, 8, 0}, Case{24, 15, 2}, Case{4, 4, 0}, Case{4, 8, 2}}) {
        for (Short which : {source, work1, work2}) {
            SCOPED_TRACE(testing::Message() << c.source_bits << " to " << c.screen_bits << ", short " << which);
            Picture p = picture(40, 2, c.source_bits, 64, 48, c.screen_bits);
            p.job.scale_mode = static_cast<int16_t>(c.scale_mode);
            prepare(p);
            Buffers buffers = work_buffers(p);
            // Exactly one byte is missing from one buffer at a time, the smallest shortage there
            // can be.
            Bytes line_read(source_size(p) - (which == source ? 1 : 0), 0x5A);
            if (which == work1) buffers.work1.pop_back();
            if (which == work2) buffers.work2.pop_back();
            const Buffers before = buffers;
            // Called directly, because the fixture's convert would pad the source to its full
            // length.
            ConvertedLine line =
                convert_line(line_read, buffers.work1, buffers.work2, p.image, p.window, p.job, p.screen);
            EXPECT_TRUE(line.pixels.empty());
            EXPECT_EQ(buffers.work1, before.work1);
            EXPECT_EQ(buffers.work2, before.work2);
            finish_conversion();
        }
    }
}

TEST_F(Conversion, FinishIsHarmlessWithoutPrepare) {
    // SetUp has already called it once, so these are repeated calls with nothing to release.
    finish_conversion();
    finish_conversion();
    EXPECT_TRUE(conversion_column_map().empty());
}

}  // namespace
}  // namespace engine
