/*
 * Checks the BMP reader by giving it files from ppmtobmp, from ImageMagick and from a byte-by-byte
 * builder, and comparing the rows it delivers with an independent decode or with values worked out
 * by hand. A test writes its file into the folder of a TestMachine, then asks for it by a DOS name
 * through read_picture, through the reader's own calls or through the QV entries. bmp_reader() is
 * shared by the tests, so those that drive it directly go through start, read_line and finish in
 * that order and must end with finish. The later tests cover refused files, missing data, the
 * block pool, alpha and channels wider than 8 bits.
 */
#include "engine/readers/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::decode_with_imagemagick;
using testing_support::first_difference;
using testing_support::imagemagick;
using testing_support::read_picture;
using testing_support::RgbPicture;
using testing_support::run_program;
using testing_support::TestMachine;

using Colour = std::array<uint8_t, 3>;

// Calls the function for the pixels from the top row down, left to right, and writes its three
// components in the order red, green, blue.
std::string make_ppm(int width, int height, const std::function<Colour(int, int)>& colour) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (uint8_t c : colour(x, y)) ppm += char(c);
    return ppm;
}

// One of `count` different colours for each pixel.
std::function<Colour(int, int)> scattered(int count) {
    // The index depends on the position alone, so a picture can be made again identically; the (x
    // * y) % 5 term breaks up the regular slope. Since 37 is odd, red alone differs for any two
    // indices below 256. A count of 0 would divide by zero, so callers use smooth for pictures
    // without a palette.
    return [count](int x, int y) {
        int i = (x * 7 + y * 13 + (x * y) % 5) % count;
        return Colour{uint8_t(i * 37 + 11), uint8_t(i * 91 + 40), uint8_t(i * 53 + 7)};
    };
}

// The components wrap at 256 and change at different rates in x and y, so swapped channels, rows
// or columns alter the picture.
Colour smooth(int x, int y) { return {uint8_t(x * 9 + y), uint8_t(y * 23 + 5), uint8_t((x ^ y) * 17)}; }

// A failing tool is reported without stopping the test, because a function returning a value
// cannot use ASSERT; the caller then goes on with an empty string.
std::string run_tool(const std::vector<std::string>& argv) {
    testing_support::RunResult run = run_program(argv);
    EXPECT_EQ(run.status, 0) << argv[0] << ": " << run.err;
    return run.status == 0 ? run.out : "";
}

// Appends the low `size` bytes, lowest first, and drops the rest: 1078 in 2 bytes becomes 36 04.
void put(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
}

// A bitmap with the 40-byte information header, written byte by byte.
struct BmpLayout {
    // Designated initialisers must name the fields in the order declared here, which is why planes
    // comes last in the cases that set it. A negative height would mean rows stored top first.
    int32_t width = 4;
    int32_t height = 2;
    uint16_t bits = 8;
    uint32_t compression = 0;
    std::vector<uint32_t> masks{};  // after the information header
    std::vector<Colour> palette{};
    // Written as given and not derived from the palette, so a case can let the two disagree. 0
    // stands for the full table of the depth.
    uint32_t colours_used = 0;
    // Goes into both the horizontal and the vertical resolution field.
    uint32_t pixels_per_metre = 0;
    std::string data{};
    uint16_t planes = 1;
};

// The information part is built first because its length gives the data offset: 54 with neither
// masks nor palette, 66 with three masks, 1078 with 256 palette entries. Nothing is checked, so
// the tests can describe files that a reader has to refuse.
std::string bmp_bytes(const BmpLayout& layout) {
    std::string info;
    put(info, 40, 4);
    put(info, uint32_t(layout.width), 4);
    put(info, uint32_t(layout.height), 4);
    put(info, layout.planes, 2);
    put(info, layout.bits, 2);
    put(info, layout.compression, 4);
    put(info, uint32_t(layout.data.size()), 4);
    put(info, layout.pixels_per_metre, 4);
    put(info, layout.pixels_per_metre, 4);
    put(info, layout.colours_used, 4);
    put(info, 0, 4);
    for (uint32_t mask : layout.masks) put(info, mask, 4);
    // A palette entry is stored as blue, green, red and a zero byte, the reverse of Colour. The
    // braces make a string of exactly four characters, so zero bytes are kept.
    for (const Colour& c : layout.palette) info += std::string{char(c[2]), char(c[1]), char(c[0]), '\0'};
    std::string bytes = "BM";
    const uint32_t data_offset = uint32_t(14 + info.size());
    put(bytes, uint32_t(data_offset + layout.data.size()), 4);
    put(bytes, 0, 4);
    put(bytes, data_offset, 4);
    return bytes + info + layout.data;
}

// Stored rows of `bytes_per_pixel` values, bottom row first, each padded to 4 bytes.
std::string packed_rows(int width, int height, int bytes_per_pixel, const std::function<uint32_t(int, int)>& pixel) {
    std::string rows;
    for (int y = height - 1; y >= 0; --y) {
        // The fill is counted from the start of this row. 33 pixels of 2 bytes make 66 bytes and
        // get 2 fill bytes; 9 pixels of 4 bytes need none.
        std::size_t begin = rows.size();
        for (int x = 0; x < width; ++x) put(rows, pixel(x, y), bytes_per_pixel);
        while ((rows.size() - begin) % 4 != 0) rows += '\0';
    }
    return rows;
}

// The entries are not greys: red climbs by 17, green falls by 17 and blue climbs by 5, so entry 1
// is 17, 238, 5. A mixed-up component order therefore shows, and the tests below rely on these
// numbers.
std::vector<Colour> grey_palette(int count) {
    std::vector<Colour> palette;
    for (int i = 0; i < count; ++i) palette.push_back({uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 5)});
    return palette;
}

// The two ASSERTs keep the comparison from using an empty optional. They leave this helper only;
// the calling test carries on.
void expect_same_picture(const std::optional<RgbPicture>& got, const std::optional<RgbPicture>& want) {
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(*got, *want) << first_difference(*got, *want);
}

TEST(BmpReader, RowsEqualImageMagicksDecodeOfToolMadeFiles) {
    struct Case {
        const char* what;
        int width;
        int height;
        // 0 selects the smooth picture, for the depths that have no palette.
        int colours;
        std::vector<std::string> command;  // IN and OUT stand for the two files
        int16_t depth;
    };
    const Case cases[] = {
        {"1 bit, 100 wide: 13 pixel bytes and 3 fill bytes", 100, 5, 2, {"ppmtobmp", "-bpp", "1", "IN"}, 1},
        {"4 bits, 37 wide", 37, 9, 16, {"ppmtobmp", "-bpp", "4", "IN"}, 4},
        {"8 bits, 61 wide", 61, 11, 200, {"ppmtobmp", "-bpp", "8", "IN"}, 8},
        {"24 bits, 3 wide: 9 pixel bytes and 3 fill bytes", 3, 4, 0, {"ppmtobmp", "-bpp", "24", "IN"}, 24},
        {"24 bits, 37 wide", 37, 6, 0, {"ppmtobmp", "-bpp", "24", "IN"}, 24},
        {"8 bits, run-length coded", 61, 11, 200, {"convert", "IN", "-type", "palette", "-compress", "RLE", "BMP3:OUT"}, 8},
        {"8 bits, run-length coded, long runs", 70, 9, 3,
         {"convert", "IN", "-type", "palette", "-compress", "RLE", "BMP3:OUT"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        auto in = pc.dir().write("IN.PPM", make_ppm(c.width, c.height, c.colours ? scattered(c.colours) : smooth));
        auto out = pc.dir().path() / "X.BMP";
        std::vector<std::string> argv;
        // ppmtobmp has no output argument, its result being taken from standard output; only the
        // convert commands name an output, and there the BMP3: prefix must stay attached to the
        // path.
        for (const std::string& word : c.command)
            argv.push_back(word == "IN" ? in.string() : word == "BMP3:OUT" ? "BMP3:" + out.string() : word);
        if (argv[0] == "convert") {
            // imagemagick() takes the arguments alone, so the leading "convert" is left out.
            ASSERT_TRUE(imagemagick(std::vector<std::string>(argv.begin() + 1, argv.end())));
        } else {
            argv[0] = "/usr/bin/" + argv[0];
            pc.dir().write("X.BMP", run_tool(argv));
        }

        ImageHeader header{};
        auto got = read_picture(bmp_reader(), "C:\\X.BMP", &header);
        // Shows that the tool really stored the depth the case is about, since a tool may choose
        // another one.
        EXPECT_EQ(header.bits_per_pixel, c.depth);
        EXPECT_EQ(header.bottom_up, 1);
        EXPECT_EQ(header.format_code, format_bmp);
        expect_same_picture(got, decode_with_imagemagick(out));
    }
}

TEST(BmpReader, RowsEqualImageMagicksDecodeOfHandMadeFiles) {
    // Every 5- and 6-bit value appears in some channel.
    auto pixel_555 = [](int x, int y) { return uint32_t(x & 31) << 10 | uint32_t((x + y * 8) & 31) << 5 | uint32_t(31 - (x & 31)); };
    // At 65 pixels wide, x & 63 runs through all 64 green levels and starts again at the last
    // pixel.
    auto pixel_565 = [](int x, int y) { return uint32_t((x + y) & 31) << 11 | uint32_t(x & 63) << 5 | uint32_t((x * 3 + y) & 31); };
    // The top byte is a constant that belongs to no colour, so a reader that mixed it into a
    // channel would be noticed.
    auto pixel_8888 = [](int x, int y) {
        Colour c = smooth(x, y);
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2] | 0xA5000000u;
    };
    // Red lies in bits 8 to 15, green in 24 to 31 and blue in 16 to 23, matching the masks of its
    // case; the 5A in the low byte is under no mask.
    auto pixel_shuffled = [](int x, int y) {
        Colour c = smooth(x, y);
        return uint32_t(c[0]) << 8 | uint32_t(c[1]) << 24 | uint32_t(c[2]) << 16 | 0x5Au;
    };
    // Stored rows: runs, an odd absolute run with its pad byte, end of
    // line, a delta to the next row but one, end of bitmap (and two bytes
    // more, without which ImageMagick reports the file cut short).
    const std::string run_length4("\x05\x12\x00\x03\x34\x50\x01\x70\x00\x00"
                                  "\x00\x05\xAB\xCD\xE0\x00\x00\x00"
                                  "\x02\xF1\x00\x02\x02\x01"
                                  "\x03\x98\x00\x01\x00\x00",
                                  30);
    // For a width of 7, the first row is 7 7 7 1 2 3 4, with a pad byte after the three literal
    // pixels. The delta of 2 right and 1 row on skips the second row altogether, and 9 9 lands at
    // columns 2 and 3 of the third.
    const std::string run_length8("\x03\x07\x00\x03\x01\x02\x03\x00\x01\x04\x00\x00"
                                  "\x00\x02\x02\x01"
                                  "\x02\x09\x00\x01\x00\x00",
                                  22);
    struct Case {
        const char* what;
        BmpLayout layout;
    };
    const Case cases[] = {
        {"16 bits, 5-5-5", {.width = 33, .height = 4, .bits = 16, .data = packed_rows(33, 4, 2, pixel_555)}},
        {"16 bits, 5-6-5 masks",
         {.width = 65, .height = 3, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
          .data = packed_rows(65, 3, 2, pixel_565)}},
        {"32 bits", {.width = 9, .height = 5, .bits = 32, .data = packed_rows(9, 5, 4, pixel_8888)}},
        {"32 bits, masks in another order",
         {.width = 9, .height = 5, .bits = 32, .compression = 3, .masks = {0x0000FF00, 0xFF000000, 0x00FF0000},
          .data = packed_rows(9, 5, 4, pixel_shuffled)}},
        {"4 bits, run-length coded",
         {.width = 9, .height = 4, .bits = 4, .compression = 2, .palette = grey_palette(16), .data = run_length4}},
        {"8 bits, run-length coded with a delta",
         {.width = 7, .height = 3, .bits = 8, .compression = 1, .palette = grey_palette(10), .colours_used = 10,
          .data = run_length8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        // Both decoders read the same file, so the expected rows need not be written out.
        auto file = pc.dir().write("X.BMP", bmp_bytes(c.layout));
        expect_same_picture(read_picture(bmp_reader(), "C:\\X.BMP"), decode_with_imagemagick(file));
    }
}

TEST(BmpReader, TopDownFileIsDeliveredTopFirst) {
    TestMachine pc;
    auto in = pc.dir().write("IN.PPM", make_ppm(37, 6, smooth));
    std::string bottom_up = run_tool({"/usr/bin/ppmtobmp", "-bpp", "24", in.string()});
    // 37 pixels of 3 bytes are 111 bytes, padded to 112. The slicing below depends on this row
    // size and on a 54-byte header, so it is checked first.
    ASSERT_EQ(bottom_up.size(), 54u + 6 * 112);
    std::string top_down = bottom_up.substr(0, 54);
    // The last stored row is the top of the picture, so copying from row 5 down to row 0 puts the
    // top first.
    for (int row = 5; row >= 0; --row) top_down += bottom_up.substr(54 + std::size_t(row) * 112, 112);
    std::string negative_height;
    put(negative_height, uint32_t(-6), 4);
    // The height is the 4-byte field at offset 22; -6 is stored as FA FF FF FF.
    top_down.replace(22, 4, negative_height);
    auto file = pc.dir().write("TOP.BMP", top_down);

    ImageHeader header{};
    auto got = read_picture(bmp_reader(), "C:\\TOP.BMP", &header);
    EXPECT_EQ(header.bottom_up, 0);
    // The sign of the stored height appears in bottom_up only; the height itself is delivered as a
    // positive number.
    EXPECT_EQ(header.height, 6);
    expect_same_picture(got, decode_with_imagemagick(file));
    // The source picture is a second witness that does not depend on how ImageMagick treats a
    // negative height.
    expect_same_picture(got, decode_with_imagemagick(in));
}

// The rows of a whole read, as delivered, for comparing single requests.
std::vector<std::vector<uint8_t>> all_rows(const std::string& name, std::size_t line_size, int16_t height) {
    // Reads from the first row to the last, the plain order against which other orders are judged.
    // line_size must be the size of a delivered row, which for 8 bits is one byte a pixel.
    std::vector<std::vector<uint8_t>> rows;
    EXPECT_TRUE(bmp_reader().start(name, {}));
    for (int16_t row = 0; row < height; ++row) {
        std::vector<uint8_t> line(line_size);
        EXPECT_EQ(bmp_reader().read_line(row, line), 1);
        rows.push_back(line);
    }
    bmp_reader().finish();
    return rows;
}

TEST(BmpReader, AnyRowInAnyOrder) {
    TestMachine pc;
    auto in = pc.dir().write("IN.PPM", make_ppm(29, 14, scattered(150)));
    pc.dir().write("PLAIN.BMP", run_tool({"/usr/bin/ppmtobmp", "-bpp", "8", in.string()}));
    ASSERT_TRUE(imagemagick(
        {in.string(), "-type", "palette", "-compress", "RLE", "BMP3:" + (pc.dir().path() / "RLE.BMP").string()}));
    for (const char* name : {"C:\\PLAIN.BMP", "C:\\RLE.BMP"}) {
        SCOPED_TRACE(name);
        ImageHeader header{};
        header.clear_for_probe();
        ASSERT_TRUE(bmp_reader().probe(name, header));
        // The 29-byte buffers used here and in all_rows fit one byte a pixel and nothing deeper.
        ASSERT_EQ(header.bits_per_pixel, 8);
        auto rows = all_rows(name, 29, header.height);
        ASSERT_TRUE(bmp_reader().start(name, {}));
        // Covers a step back, a row asked for twice, the last of the 14 rows and a return to the
        // first. Going back is the harder case for run-length data, whose rows differ in stored
        // length and so have no computable offset.
        for (int16_t row : {10, 3, 4, 4, 13, 0}) {
            std::vector<uint8_t> line(29);
            ASSERT_EQ(bmp_reader().read_line(row, line), 1);
            EXPECT_EQ(line, rows[std::size_t(row)]) << "row " << row;
        }
        bmp_reader().finish();
    }
}

TEST(BmpReader, ProbeAcceptsAndDescribes) {
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
        // The cases expect the pixels per metre here when given, as with 2835. With 0, or with
        // 32768, which does not fit in 16 signed bits, they expect the width of 4.
        int16_t source_width = 0;
        int16_t depth = 0;
    };
    // 54 header bytes, 1024 of colour table and 8 of pixels: 1086 bytes in all. The refused cases
    // below are measured against this length.
    const std::string plain = bmp_bytes({.palette = grey_palette(256), .data = std::string(8, '\1')});
    // Overwrites bytes in place without changing the length. The offsets used are 0 for the type,
    // 14 for the header size, 18 for the width, 22 for the height, 28 for the depth and 46 for the
    // colours used.
    auto changed = [&](std::size_t at, std::string with) {
        std::string bytes = plain;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    // Several refusals follow from the length of the file. A 108-byte header would put the 1024
    // table bytes at 122, ending at 1146, and 512 colours used would need 2048 bytes after the
    // first 54; both run past 1086. A width of 40000 exceeds the 32767 that a 16-bit signed number
    // holds.
    const Case cases[] = {
        {"8 bits", plain, true, 4, 8},
        {"pixels per metre given", bmp_bytes({.palette = grey_palette(256), .pixels_per_metre = 2835}), true, 2835, 8},
        {"pixels per metre 32768", bmp_bytes({.palette = grey_palette(256), .pixels_per_metre = 32768}), true, 4, 8},
        {"2 planes of 4 bits", bmp_bytes({.bits = 4, .palette = grey_palette(256), .planes = 2}), true, 4, 8},
        {"4 bits with 2 colours used", bmp_bytes({.bits = 4, .palette = grey_palette(2), .colours_used = 2}), true,
         4, 4},
        {"type BA", changed(0, "BA"), false},
        {"information header of 108 bytes", changed(14, "\x6C"), false},
        {"depth 2", changed(28, "\x02"), false},
        {"depth 48", changed(28, "\x30"), false},
        {"width 0", changed(18, std::string(4, '\0')), false},
        {"width 40000", changed(18, std::string("\x40\x9C\0\0", 4)), false},
        {"height 0", changed(22, std::string(4, '\0')), false},
        {"colour table cut short", plain.substr(0, 54 + 255 * 4 + 2), false},
        {"more colours used than the file holds", changed(46, std::string("\x00\x02\0\0", 4)), false},
        {"masks missing", bmp_bytes({.bits = 16, .compression = 3}).substr(0, 60), false},
        {"information header cut short", plain.substr(0, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        pc.dir().write("X.BMP", c.bytes);
        ImageHeader header{};
        header.clear_for_probe();
        ASSERT_EQ(bmp_reader().probe("C:\\X.BMP", header), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(header.source_width, c.source_width);
        EXPECT_EQ(header.bits_per_pixel, c.depth);
        EXPECT_EQ(header.page_count, 1);
        // Stays 0 even for the file with 2 planes of 4 bits; its planes show only in the depth of
        // 8.
        EXPECT_EQ(header.planes, 0);
    }
}

TEST(BmpReader, ColoursUsedLimitsTheTable) {
    TestMachine pc;
    pc.dir().write("TWO.BMP", bmp_bytes({.bits = 4, .palette = grey_palette(2), .colours_used = 2,
                                         .data = std::string(8, '\x10')}));
    ImageHeader header{};
    header.clear_for_probe();
    // Filling the palette beforehand shows that probe clears the unused entries itself and does
    // not merely leave zeros in place.
    header.palette.fill(0x77);
    ASSERT_TRUE(bmp_reader().probe("C:\\TWO", header));
    // Entry 1 of grey_palette is 17, 238, 5 and so takes up bytes 3 to 5. Byte 6 would begin entry
    // 2, which the file does not have although 4 bits allow 16 entries; 767 is the last byte of
    // the 256-entry table.
    EXPECT_EQ(header.palette[3], 17);
    EXPECT_EQ(header.palette[4], 238);
    EXPECT_EQ(header.palette[6], 0);
    EXPECT_EQ(header.palette[767], 0);
}

TEST(BmpReader, RowsThatCannotBeHadAreRefused) {
    struct Case {
        const char* what;
        BmpLayout layout;
        std::vector<int> answers;  // read_line for each row in turn
        std::vector<uint8_t> last_line;
    };
    // Data that ends too soon and an end-of-bitmap code are told apart: the first makes the
    // unfinished row and those after it answer 0, while after the second the remaining rows are
    // valid and hold zeros. In the last case a run of 6 meets a width of 4, and the 2 pixels too
    // many must not spill into the next row.
    const Case cases[] = {
        {"file ending inside the last row: the rest is 0, and the row fails",
         {.height = 3, .palette = grey_palette(256), .data = std::string("\1\1\1\1\2\2\2\2\3", 9)},
         {1, 1, 0},
         {3, 0, 0, 0}},
        {"rows beyond the file", {.height = 3, .palette = grey_palette(256), .data = "\1\1\1\1"}, {1, 0, 0}, {}},
        {"run-length data ending early",
         {.height = 3, .compression = 1, .palette = grey_palette(256), .data = std::string("\x04\x05\x00\x00", 4)},
         {1, 0, 0},
         {}},
        {"run-length rows after the end of bitmap are 0",
         {.height = 3, .compression = 1, .palette = grey_palette(256),
          .data = std::string("\x06\x05\x00\x01", 4)},
         {1, 1, 1},
         {0, 0, 0, 0}},
        {"run-length run past the width is cut",
         {.height = 2, .compression = 1, .palette = grey_palette(256),
          .data = std::string("\x06\x05\x00\x00\x01\x09\x00\x01", 8)},
         {1, 1},
         {9, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        pc.dir().write("X.BMP", bmp_bytes(c.layout));
        ImageHeader header{};
        header.clear_for_probe();
        ASSERT_TRUE(bmp_reader().probe("C:\\X.BMP", header));
        ASSERT_TRUE(bmp_reader().start("C:\\X.BMP", {}));
        // One buffer serves all rows of a case, so the zeros expected in a last row must have been
        // written by the reader; the values of the row before would otherwise remain.
        std::vector<uint8_t> line(std::size_t(header.width) * 3);
        for (std::size_t row = 0; row < c.answers.size(); ++row)
            EXPECT_EQ(bmp_reader().read_line(int16_t(row), line), c.answers[row]) << "row " << row;
        // An empty last_line means that the contents are not checked, only the answers.
        if (!c.last_line.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + long(c.last_line.size())), c.last_line);
        }
        bmp_reader().finish();
    }
}

TEST(BmpReader, ReleasesEverythingAndFailsToStartWithoutMemory) {
    TestMachine pc;
    pc.dir().write("X.BMP", bmp_bytes({.bits = 16, .data = std::string(16, '\1')}));
    const std::size_t blocks_before = block_pool_stats().blocks_in_use;
    EXPECT_TRUE(read_picture(bmp_reader(), "C:\\X.BMP").has_value());
    EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before);

    // Leaves room for 20 bytes more than are in use, which is too little for the reader to start.
    block_pool_set_limit(block_pool_stats().bytes_in_use + 20);
    EXPECT_FALSE(bmp_reader().start("C:\\X.BMP", {}));
    // Calling finish after a failed start is allowed, and it must leave no block behind.
    bmp_reader().finish();
    // The limit applies to the pool that other tests use too, so it has to be lifted before this
    // one ends.
    block_pool_set_limit(0);
    EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before);
    std::array<uint8_t, 12> line{};
    EXPECT_EQ(bmp_reader().read_line(0, line), 0);
}

TEST(BmpReader, IdentifiedByTheEntry) {
    TestMachine pc;
    auto in = pc.dir().write("IN.PPM", make_ppm(37, 9, smooth));
    pc.dir().write("X.BMP", run_tool({"/usr/bin/ppmtobmp", "-bpp", "24", in.string()}));
    EXPECT_EQ(QV_ANYID("/NC:\\X.BMP"), "00 BMP 0037 0009 24 001 ");
    EXPECT_EQ(QV_ANYID("/NC:\\X"), "00 BMP 0037 0009 24 001 ");
}

// ImageMagick's decode with any alpha laid over white.
std::optional<RgbPicture> flattened_by_imagemagick(const std::filesystem::path& file) {
    // Removing the alpha blends the pixels with the white background, and switching it off then
    // drops the channel. The 8-bit PPM on standard output has the same form as the reader's
    // picture.
    return testing_support::parse_netpbm(run_tool({"/usr/bin/convert", file.string(), "-background", "white",
                                                   "-alpha", "remove", "-alpha", "off", "-depth", "8", "ppm:-"}));
}

TEST(BmpReader, CodingsNotDecodedAreRefusedByIdentificationViewAndPrint) {
    // 24 more header bytes make the OS/2 2.x header, whose compression 3 is
    // its Huffman coding and 4 its 24-bit runs.
    auto as_os2 = [](std::string bmp) {
        // Only the low byte of the data offset is read and written, which is enough for these
        // small files: 54 becomes 78, and 62, with a table of two colours, becomes 86.
        bmp.replace(14, 4, std::string("\x40\0\0\0", 4));
        bmp.insert(54, std::string(24, '\0'));
        const uint32_t offset = uint8_t(bmp[10]) + 24u;
        bmp[10] = char(offset);
        return bmp;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Compression 4 appears twice with different meanings: the header size decides between OS/2
    // 24-bit runs and an embedded JPEG.
    const Case cases[] = {
        {"OS/2 Huffman 1-D", as_os2(bmp_bytes({.width = 16, .height = 2, .bits = 1, .compression = 3,
                                               .palette = grey_palette(2), .data = std::string(8, '\x55')}))},
        {"OS/2 RLE24", as_os2(bmp_bytes({.bits = 24, .compression = 4, .data = std::string("\x02\1\2\3\0\1", 6)}))},
        {"JPEG inside", bmp_bytes({.bits = 24, .compression = 4, .data = std::string("\xFF\xD8\xFF\xE0", 4)})},
        {"PNG inside", bmp_bytes({.bits = 24, .compression = 5, .data = std::string("\x89PNG\r\n\x1A\n", 8)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        pc.dir().write("X.BMP", c.bytes);
        // The same bytes under a TGA name show that a refused BMP is not passed on to another
        // format because of its extension.
        pc.dir().write("X.TGA", c.bytes);
        EXPECT_EQ(QV_ANYID("/NX.BMP"), "13");
        EXPECT_EQ(QV_ANY("/NX.BMP /M71 /PF"), "13");
        EXPECT_EQ(QV_ANY("/NX.TGA /M71 /PF"), "13") << "nor taken for a TGA";
        EXPECT_EQ(QV_PRANY("/NX.BMP /OD0"), "13");
    }
}

// A netpbm picture of `maxval`: a PPM for "RGB", else a PAM of `tuple_type`;
// two bytes a sample above 255.
std::string pam(int width, int height, int maxval, const std::string& tuple_type, int depth,
                const std::function<std::vector<uint32_t>(int, int)>& samples) {
    // The two headers differ in what stands between the sizes: a PPM has a space, a PAM a new line
    // with the HEIGHT keyword.
    const std::string size = std::to_string(width) + (tuple_type == "RGB" ? " " : "\nHEIGHT ") + std::to_string(height);
    std::string bytes = tuple_type == "RGB" ? "P6\n" + size + "\n" + std::to_string(maxval) + "\n"
                                            : "P7\nWIDTH " + size + "\nDEPTH " + std::to_string(depth) + "\nMAXVAL " +
                                                  std::to_string(maxval) + "\nTUPLTYPE " + tuple_type + "\nENDHDR\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (uint32_t v : samples(x, y)) {
                // Netpbm stores two-byte samples with the high byte first, unlike the fields of a
                // BMP: 1023 becomes 03 FF.
                if (maxval > 255) bytes += char(v >> 8);
                bytes += char(v & 0xFF);
            }
    return bytes;
}

TEST(BmpReader, AlphaIsLaidOverWhiteAndWideChannelsRounded) {
    TestMachine pc;
    const auto dir = pc.dir().path();
    // Alpha bit fields (compression 6), against ImageMagick's flattening of
    // the same pixels (its sums round once more: within 1).
    auto colour = [](int x, int y) {
        Colour c = smooth(x, y);
        return std::vector<uint32_t>{c[0], c[1], c[2], uint32_t(x * 31 + y * 7) % 256};
    };
    // Packs the samples at the places named by the four masks below, alpha in the top byte. The
    // PAM and the BMP take their pixels from the same function, so a difference can come only from
    // reading or blending.
    auto stored = [&](int x, int y) {
        const auto v = colour(x, y);
        return v[0] << 16 | v[1] << 8 | v[2] | v[3] << 24;
    };
    pc.dir().write("A.PAM", pam(19, 6, 255, "RGB_ALPHA", 4, colour));
    pc.dir().write("A.BMP", bmp_bytes({.width = 19, .height = 6, .bits = 32, .compression = 6,
                                       .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                       .data = packed_rows(19, 6, 4, stored)}));
    auto got = read_picture(bmp_reader(), "C:\\A.BMP");
    auto want = flattened_by_imagemagick(dir / "A.PAM");
    ASSERT_TRUE(got && want);
    EXPECT_LE(testing_support::largest_component_difference(*got, *want), 1) << first_difference(*got, *want);
    EXPECT_EQ(QV_ANY("/NA.BMP /M71 /SO"), "00000000");

    // An editor's export with transparency: the fifth header with an alpha mask.
    ASSERT_TRUE(imagemagick({"-size", "23x9", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-fx", "i/w",
                             "+channel", "BMP:" + (dir / "V5.BMP").string()}));
    got = read_picture(bmp_reader(), "C:\\V5.BMP");
    want = flattened_by_imagemagick(dir / "V5.BMP");
    ASSERT_TRUE(got && want);
    EXPECT_LE(testing_support::largest_component_difference(*got, *want), 1) << first_difference(*got, *want);

    // 10-bit channels, every value once, rounded as netpbm's pamdepth rounds.
    auto ten_bits = [](int x, int y) {
        // 64 times 16 pixels take v through 0 to 1023 once. Green runs the other way, and 7 is
        // odd, so blue also takes every value once.
        const uint32_t v = uint32_t(y * 64 + x) % 1024;
        return std::vector<uint32_t>{v, 1023 - v, (v * 7) % 1024};
    };
    auto packed = [&](int x, int y) {
        const auto v = ten_bits(x, y);
        return v[0] << 20 | v[1] << 10 | v[2];
    };
    pc.dir().write("TEN.PPM", pam(64, 16, 1023, "RGB", 3, ten_bits));
    pc.dir().write("TEN.BMP", bmp_bytes({.width = 64, .height = 16, .bits = 32, .compression = 3,
                                         .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
                                         .data = packed_rows(64, 16, 4, packed)}));
    got = read_picture(bmp_reader(), "C:\\TEN.BMP");
    // Rounding and cutting off differ: 3 of 1023 is 0.75 of 255 and rounds to 1, whereas dropping
    // the two low bits would give 0. The comparison below allows no tolerance.
    want = testing_support::parse_netpbm(run_tool({"/usr/bin/pamdepth", "255", (dir / "TEN.PPM").string()}));
    ASSERT_TRUE(got && want);
    EXPECT_EQ(*got, *want) << first_difference(*got, *want);
}

}  // namespace
}  // namespace engine
