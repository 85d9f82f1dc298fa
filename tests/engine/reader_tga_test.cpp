/*
 * Checks the Targa reader from three sides: pictures written by ImageMagick in each supported kind
 * are compared with its own decode, small files built byte by byte pin down exact pixels and
 * header fields, and damaged or oversized ones have to be refused or fail in a set way. The
 * handmade files come from tga_file, which puts a header before the bytes a test supplies. Tests
 * that go row by row call start, then read_line, then finish on one reader that keeps its place
 * between calls. The fixture closes it after each test and checks that its memory blocks were
 * given back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "engine/readers/tga.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::RgbPicture;

// A picture with flat stretches (repeat packets) and busy ones (literal
// packets), wider than one packet, odd-sized.
std::string source_ppm(int width, int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The picture is divided into cells of 23 columns by 5 rows, and one cell in three,
            // shifting from band to band, is busy.
            const bool busy = (x / 23 + y / 5) % 3 == 0;
            // Outside the busy cells the seed holds still for 29 columns, then jumps by 40. It can
            // pass 255: at column 300 and row 36 it is 10 * 40 + 36 = 436, so the samples are
            // brought back below 256.
            const int seed = busy ? (x * 73 + y * 151) % 251 : (x / 29) * 40 + y;
            ppm += static_cast<char>(seed % 256);
            ppm += static_cast<char>((seed * 7 + y * 3) % 256);
            ppm += static_cast<char>((255 - seed + x) % 256);
        }
    return ppm;
}

// The defaults describe a stored 24-bit picture of one pixel, so a test names just the fields it
// is about. Those designated initialisers have to follow the order of declaration, so moving a
// member here breaks the tests that set it.
struct TgaFields {
    uint8_t image_type = 2;
    uint8_t depth = 24;
    uint16_t width = 1;
    uint16_t height = 1;
    // Bit 20h means the top row comes first and bit 10h that rows run right to left; with 20h
    // clear the bottom row comes first.
    uint8_t descriptor = 0x20;
    uint8_t map_entry_size = 0;
    uint16_t first_index = 0;
    uint16_t map_length = 0;
    uint8_t id_length = 0;
};

// The 18-byte header followed by `rest` (identification, map, pixels).
std::string tga_file(const TgaFields& f, const std::string& rest) {
    // Words are stored low byte first: 301, which is 012Dh, becomes 2Dh 01h.
    auto word = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    std::string bytes;
    bytes += static_cast<char>(f.id_length);
    // The byte that says a colour map is present follows from map_length alone. A test that sets
    // map_entry_size without a length therefore writes a file that claims no map but still carries
    // an entry size.
    bytes += static_cast<char>(f.map_length ? 1 : 0);
    bytes += static_cast<char>(f.image_type);
    bytes += word(f.first_index) + word(f.map_length);
    bytes += static_cast<char>(f.map_entry_size);
    // The two zero words are the picture's origin on the screen, which has to be there to keep
    // width and height at offsets 12 and 14.
    bytes += word(0) + word(0) + word(f.width) + word(f.height);
    bytes += static_cast<char>(f.depth);
    bytes += static_cast<char>(f.descriptor);
    return bytes + rest;
}

// Takes ints so that values above 127 can be written plainly; each is cut to its low byte.
std::string bytes_of(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Compares up to the end of the shorter picture, so the result speaks of levels and not of sizes;
// with an empty picture it is 0.
int largest_difference(const RgbPicture& a, const RgbPicture& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return largest;
}

// The machine's directory serves as drive C:, so a file written through pc.dir() is opened by the
// reader under "C:\\". The count of blocks is taken after the machine is built and checked before
// it is torn down.
class TgaReader : public ::testing::Test {
protected:
    void TearDown() override {
        tga_reader().finish();  // after a failed assertion too
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept";
    }

    std::optional<RgbPicture> read(const std::string& name, ImageHeader* header = nullptr) {
        return testing_support::read_picture(tga_reader(), "C:\\" + name, header);
    }

    // ImageMagick's decode with the origin bits applied.
    std::optional<RgbPicture> oracle(const std::string& name) {
        // The turned picture goes through a PPM, a format with no orientation, so the second
        // decode yields the rows as they should appear, top first and left to right.
        const std::string upright = (pc.dir().path() / "UPRIGHT.PPM").string();
        if (!testing_support::imagemagick({(pc.dir().path() / name).string(), "-auto-orient", "-depth", "8", upright}))
            return std::nullopt;
        return testing_support::decode_with_imagemagick(upright);
    }

    testing_support::TestMachine pc;
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
};

TEST_F(TgaReader, RowsEqualImageMagicksDecode) {
    struct Case {
        const char* kind;
        std::vector<std::string> options;
        int bits;
        // For level 3 the reader gives 24 + 0 = 24, while 3 * 255 / 31 is 24.7 and rounds to 25; a
        // tolerance of 1 covers such steps.
        int tolerance = 0;  // 5-bit levels: c * 8 + c / 4 here, c * 255 / 31 there
    };
    // The bits column is the depth the header should report. 32-bit files keep 32 there, although
    // the rows come back as three bytes a pixel. The orientation cases mix both origin bits with
    // stored, run-length and mapped data, since turning a row depends on how it was decoded.
    const std::vector<Case> cases = {
        {"colour-mapped", {"-type", "Palette"}, 8},
        {"colour-mapped, run-length", {"-type", "Palette", "-compress", "RLE"}, 8},
        {"grey", {"-type", "Grayscale"}, 8},
        {"grey, run-length", {"-type", "Grayscale", "-compress", "RLE"}, 8},
        {"16 bits", {"-depth", "5"}, 16, 1},
        {"16 bits, run-length", {"-depth", "5", "-compress", "RLE"}, 16, 1},
        {"24 bits", {}, 24},
        {"24 bits, run-length", {"-compress", "RLE"}, 24},
        {"32 bits", {"-type", "TrueColorAlpha"}, 32},
        {"32 bits, run-length", {"-type", "TrueColorAlpha", "-compress", "RLE"}, 32},
        {"top row first", {"-orient", "TopLeft"}, 24},
        {"top row first, run-length", {"-orient", "TopLeft", "-compress", "RLE"}, 24},
        {"right to left", {"-orient", "TopRight"}, 24},
        {"right to left, bottom first, run-length", {"-orient", "BottomRight", "-compress", "RLE"}, 24},
        {"right to left, colour-mapped", {"-orient", "BottomRight", "-type", "Palette"}, 8},
    };
    // A run-length packet holds at most 128 pixels, so a row of 301 needs at least three.
    pc.dir().write("SOURCE.PPM", source_ppm(301, 37));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> args{(pc.dir().path() / "SOURCE.PPM").string()};
        // The options stand between input and output, so they act on the picture after it is read
        // and before it is written.
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back((pc.dir().path() / "PICTURE.TGA").string());
        ASSERT_TRUE(testing_support::imagemagick(args));
        ImageHeader header{};
        std::optional<RgbPicture> got = read("PICTURE.TGA", &header);
        std::optional<RgbPicture> want = oracle("PICTURE.TGA");
        ASSERT_TRUE(got && want);
        EXPECT_EQ(header.bits_per_pixel, c.bits);
        if (c.tolerance == 0)
            EXPECT_EQ(testing_support::first_difference(*got, *want), "");
        else
            EXPECT_LE(largest_difference(*got, *want), c.tolerance) << testing_support::first_difference(*got, *want);
    }
}

TEST_F(TgaReader, PixelsAsStored) {
    struct Case {
        const char* what;
        TgaFields fields;
        std::string pixels;
        std::vector<uint8_t> rgb;
    };
    // Stored order is blue, green, red, and 16-bit words come low byte first. 4210h holds level 16
    // in all three fields, and 16 * 8 + 16 / 4 = 132. In the run-length case 80h is a repeat
    // packet of one pixel, the count being stored less one. With descriptor 30h the pixel stored
    // last, 4 5 6, is shown first as 6 5 4.
    const std::vector<Case> cases = {
        {"24 bits: blue, green, red", {}, bytes_of({10, 20, 30}), {30, 20, 10}},
        {"16 bits 7FFFh", {.depth = 16}, bytes_of({0xFF, 0x7F}), {255, 255, 255}},
        {"16 bits 001Fh", {.depth = 16}, bytes_of({0x1F, 0x00}), {0, 0, 255}},
        {"16 bits 4210h", {.depth = 16}, bytes_of({0x10, 0x42}), {132, 132, 132}},
        {"32 bits drop the fourth byte", {.depth = 32}, bytes_of({1, 2, 3, 4}), {3, 2, 1}},
        {"grey levels", {.image_type = 3, .depth = 8}, bytes_of({77}), {77, 77, 77}},
        {"run-length grey", {.image_type = 11, .depth = 8}, bytes_of({0x80, 200}), {200, 200, 200}},
        {"right to left", {.width = 2, .descriptor = 0x30}, bytes_of({1, 2, 3, 4, 5, 6}), {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.dir().write("P.TGA", tga_file(c.fields, c.pixels));
        std::optional<RgbPicture> got = read("P.TGA");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->rgb, c.rgb);
    }
}

// Row 0: 24 literal pixels, then a packet of 100 that fills the row and
// gives row 1 its first 60 pixels; four literal pixels end row 1.
std::string packet_across_rows() {
    // A literal packet's byte is its count less one, so 23 announces 24 pixels.
    std::string pixels = bytes_of({23});
    for (int i = 0; i < 24; ++i) pixels += static_cast<char>(i);
    // The high bit marks a repeat, and 99 means 100 pixels. 24 + 100 + 4 makes 128, exactly two
    // rows of 64, so no data are left over or lacking.
    pixels += bytes_of({0x80 + 99, 99});
    pixels += bytes_of({3, 1, 2, 3, 4});
    return tga_file({.image_type = 11, .depth = 8, .width = 64, .height = 2}, pixels);
}

TEST_F(TgaReader, RunLengthPacketCarriesIntoTheNextRow) {
    pc.dir().write("P.TGA", packet_across_rows());
    ASSERT_TRUE(tga_reader().start("C:\\P.TGA", {}));
    std::vector<uint8_t> line(64);
    // Both rows start out filled with the run's value, 99; just the literal pixels at the start of
    // row 0 and the end of row 1 are then put in.
    std::vector<uint8_t> row0(64, 99), row1(64, 99);
    for (int i = 0; i < 24; ++i) row0[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 4; ++i) row1[60 + i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(tga_reader().read_line(0, line), 1);
    EXPECT_EQ(line, row0);
    // The reader has to remember that 60 pixels of the run are still due; if it began a fresh
    // packet at each row, it would take the 3 as the start of row 1.
    EXPECT_EQ(tga_reader().read_line(1, line), 1);
    EXPECT_EQ(line, row1);
    // Backwards: decoded from the start again.
    EXPECT_EQ(tga_reader().read_line(0, line), 1);
    EXPECT_EQ(line, row0);
    tga_reader().finish();
}

TEST_F(TgaReader, RowsInAnyOrder) {
    pc.dir().write("SOURCE.PPM", source_ppm(150, 20));
    // Stored rows have a fixed length, so their place can be computed, while run-length rows can
    // only be found by decoding what comes before; both have to give the same answers.
    for (const char* compression : {"None", "RLE"}) {
        SCOPED_TRACE(compression);
        ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "SOURCE.PPM").string(), "-compress", compression,
                                                  (pc.dir().path() / "P.TGA").string()}));
        std::vector<std::vector<uint8_t>> rows;
        std::vector<uint8_t> line(150 * 3);
        ASSERT_TRUE(tga_reader().start("C:\\P.TGA", {}));
        // The rows read in order serve as the reference, so this test is about going back and
        // forth and not about the colours.
        for (int16_t row = 0; row < 20; ++row) {
            ASSERT_EQ(tga_reader().read_line(row, line), 1);
            rows.push_back(line);
        }
        // The order covers a step back, the same row twice, the next row, the first, a jump to the
        // last and a return from it.
        for (int16_t row : {9, 5, 5, 6, 0, 19, 3}) {
            ASSERT_EQ(tga_reader().read_line(row, line), 1);
            EXPECT_EQ(line, rows[row]) << "row " << row;
        }
        tga_reader().finish();
    }
}

TEST_F(TgaReader, ColourMap) {
    // Ten 24-bit entries from index 250: those past 255 have no place.
    std::string map;
    // Entry j is stored blue first, so as a colour it is 200, 100, j, and the blue sample tells
    // which entry was used.
    for (int j = 0; j < 10; ++j) map += bytes_of({j, 100, 200});
    // Entry j belongs to index 250 + j. Pixel 252 thus takes entry 2, and index 255 takes entry 5;
    // entries 6 to 9 must not be written behind the palette's 256 colours.
    pc.dir().write("HIGH.TGA", tga_file({.image_type = 1, .depth = 8, .map_entry_size = 24, .first_index = 250,
                                         .map_length = 10},
                                        map + bytes_of({252})));
    ImageHeader header{};
    std::optional<RgbPicture> got = read("HIGH.TGA", &header);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->rgb, (std::vector<uint8_t>{200, 100, 2}));
    // Index 249 lies just below the map and stays black, which shows that the entries were not
    // placed too low.
    EXPECT_EQ(header.palette[249 * 3], 0);
    EXPECT_EQ(header.palette[255 * 3 + 2], 5);

    // Maps of other entry sizes are skipped, but the pixels still follow them.
    pc.dir().write("SHORT.TGA",
                   tga_file({.image_type = 1, .depth = 8, .map_entry_size = 16, .map_length = 2},
                            bytes_of({0xFF, 0x7F, 0xFF, 0x7F, 1})));
    std::optional<RgbPicture> skipped = read("SHORT.TGA", &header);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->rgb, (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(TgaReader, ProbeRefusesWhatIsNoTarga) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case but the last departs from the valid one-pixel file in one respect. A width of
    // 40000 would turn negative in 16 signed bits. The last promises 4 entries of 3 bytes, 12 in
    // all, and brings 2.
    const std::vector<Case> cases = {
        {"pixel depth 15", tga_file({.depth = 15}, "xx")},
        {"map entry size 8", tga_file({.map_entry_size = 8}, "xxx")},
        {"width 0", tga_file({.width = 0}, "xxx")},
        {"height 0", tga_file({.height = 0}, "xxx")},
        {"wider than a signed word", tga_file({.width = 40000}, "xxx")},
        {"header cut short", tga_file({}, "").substr(0, 17)},
        {"map cut short", tga_file({.image_type = 1, .depth = 8, .map_entry_size = 24, .map_length = 4}, "xx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.dir().write("BAD.TGA", c.bytes);
        ImageHeader header{};
        header.clear_for_probe();
        EXPECT_FALSE(tga_reader().probe("C:\\BAD.TGA", header));
    }
    ImageHeader header{};
    EXPECT_FALSE(tga_reader().probe("C:\\MISSING.TGA", header));
}

TEST_F(TgaReader, HeaderFields) {
    struct Case {
        uint16_t width, height;
        uint8_t descriptor;
        int16_t source_width, source_height, bottom_up;
    };
    // The source size does not follow by scaling: 200 x 100 and 480 x 640 both answer 400 x 300,
    // while 320 x 240 answers 640 x 480 and the other two answer their own size. bottom_up is 1
    // where descriptor bit 20h is clear.
    const std::vector<Case> cases = {
        {200, 100, 0x00, 400, 300, 1},
        {320, 240, 0x20, 640, 480, 0},
        {640, 480, 0x00, 640, 480, 1},
        {512, 482, 0x20, 512, 482, 0},
        {480, 640, 0x00, 400, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // No pixels follow the header, so probe has to answer from the header alone.
        pc.dir().write("SIZE.TGA", tga_file({.width = c.width, .height = c.height, .descriptor = c.descriptor}, ""));
        ImageHeader header{};
        header.clear_for_probe();
        ASSERT_TRUE(tga_reader().probe("C:\\SIZE.TGA", header));
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.source_width, c.source_width);
        EXPECT_EQ(header.source_height, c.source_height);
        EXPECT_EQ(header.bottom_up, c.bottom_up);
        EXPECT_EQ(header.planes, 1);
        EXPECT_EQ(header.format_code, format_tga);
        EXPECT_EQ(header.page_count, 1);
    }
}

TEST_F(TgaReader, DataEndingEarlyFailsTheRowButCompletesIt) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Both files hold a full row of 9s and one pixel of the next row. In the run-length one, 83h
    // repeats 9 four times, and 03h then promises four literals of which one is there.
    const std::vector<Case> cases = {
        {"stored", tga_file({.image_type = 3, .depth = 8, .width = 4, .height = 2}, bytes_of({9, 9, 9, 9, 7}))},
        {"run-length",
         tga_file({.image_type = 11, .depth = 8, .width = 4, .height = 2}, bytes_of({0x83, 9, 0x03, 7}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.dir().write("CUT.TGA", c.bytes);
        ASSERT_TRUE(tga_reader().start("C:\\CUT.TGA", {}));
        std::vector<uint8_t> line(4, 0xAA);
        EXPECT_EQ(tga_reader().read_line(0, line), 1);
        EXPECT_EQ(tga_reader().read_line(1, line), 0);
        // The buffer held the 9s of row 0 before this call, so the zeros show that the reader
        // filled the rest of the row itself although it answered failure.
        EXPECT_EQ(line, (std::vector<uint8_t>{7, 0, 0, 0}));
        tga_reader().finish();
    }
}

TEST_F(TgaReader, StartFails) {
    // A run-length file without pixel data.
    pc.dir().write("EMPTY.TGA", tga_file({.image_type = 10}, ""));
    EXPECT_FALSE(tga_reader().start("C:\\EMPTY.TGA", {}));
    tga_reader().finish();
    // A row longer than a block.
    pc.dir().write("WIDE.TGA", tga_file({.width = 30000}, ""));
    EXPECT_FALSE(tga_reader().start("C:\\WIDE.TGA", {}));
    tga_reader().finish();
    // No memory for the buffers.
    pc.dir().write("SMALL.TGA", packet_across_rows());
    // The limit is set just above what is already in use, so the machine keeps its blocks and the
    // reader's own request is what fails.
    block_pool_set_limit(block_pool_stats().bytes_in_use + 100);
    EXPECT_FALSE(tga_reader().start("C:\\SMALL.TGA", {}));
    // Put back at once, because the limit belongs to the shared pool and would otherwise outlast
    // this test.
    block_pool_set_limit(0);
    tga_reader().finish();
    // Finishing twice, after a start that failed partway, must neither crash nor release a block
    // again; the fixture's block count then shows that nothing was kept.
    tga_reader().finish();
}

TEST_F(TgaReader, OpenedWithTheDefaultExtension) {
    pc.dir().write("NOEXT.TGA", tga_file({}, bytes_of({1, 2, 3})));
    ImageHeader header{};
    header.clear_for_probe();
    // The name carries no extension, and both probe and start have to find the .TGA file by
    // themselves.
    EXPECT_TRUE(tga_reader().probe("C:\\NOEXT", header));
    EXPECT_TRUE(tga_reader().start("C:\\NOEXT", {}));
    tga_reader().finish();
}

TEST_F(TgaReader, Identified) {
    pc.dir().write("SOURCE.PPM", source_ppm(301, 37));
    ASSERT_TRUE(testing_support::imagemagick(
        {(pc.dir().path() / "SOURCE.PPM").string(), "-compress", "RLE", (pc.dir().path() / "ID.TGA").string()}));
    // Width and height are padded with zeros to four digits, and the depth is the file's 24 bits
    // although its data are run-length packed.
    EXPECT_EQ(QV_ANYID("/NC:\\ID.TGA"), "00 TGA 0301 0037 24 001 ");
}

}  // namespace
}  // namespace engine
