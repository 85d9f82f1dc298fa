// JPEG pictures against libjpeg-turbo's own djpeg (the accurate transform and
// smooth upsampling, its defaults) and ImageMagick for the turned and CMYK
// pictures; the reduced decode against djpeg -scale; damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "engine/readers/jpeg.h"
#include "machine/machine.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::first_difference;
using testing_support::largest_component_difference;
using testing_support::parse_netpbm;
using testing_support::RgbPicture;
using testing_support::with_orientation;

// Smooth stretches and sharp edges, so every upsampling and transform path shows.
std::string source_ppm(int width, int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bands come from tiles 17 wide and 11 high, whose column and row numbers are added.
            // At x = 68, y = 0 the sum is 4 + 0, so the pixel is an edge; at x = 17 it is 1, so it
            // is not. Neither 17 nor 11 is a multiple of 8, so the edges fall at changing places
            // inside the 8 x 8 transform blocks.
            const bool edge = (x / 17 + y / 11) % 4 == 0;
            // The divisor is held at 2 or more; a picture one column wide has only x = 0 and gets
            // 0 here. At width 97 the ramp ends at 96 * 255 / 97 = 252.
            ppm += static_cast<char>(edge ? 240 : (x * 255) / std::max(width, 2));
            ppm += static_cast<char>((y * 255) / std::max(height, 2));
            // The product wraps at 256, so away from the edge bands blue also jumps from 255 back
            // to 0 where x * y grows large.
            ppm += static_cast<char>(edge ? 20 : (x * y) % 256);
        }
    return ppm;
}

// The options go before the file name, which djpeg takes last. With no -outfile given, the picture
// comes back on standard output.
std::optional<RgbPicture> djpeg(const std::filesystem::path& file, std::vector<std::string> options = {}) {
    std::vector<std::string> argv{"/usr/bin/djpeg"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file.string());
    return testing_support::decode_with_tool(argv);
}

// True only when cjpeg exits with 0. Callers assert on it, so that a stale or missing file is not
// taken for the picture under test.
bool cjpeg(const std::vector<std::string>& options, const std::filesystem::path& in, const std::filesystem::path& out) {
    std::vector<std::string> argv{"/usr/bin/cjpeg"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-outfile", out.string(), in.string()});
    return testing_support::run_program(argv).status == 0;
}

// Copies the corner row by row, since screen rows are longer than the part: on a screen 640 wide,
// row 2 starts at byte 2 * 640 * 3 = 3840. The part must lie within the screen, as nothing here
// clips it.
RgbPicture top_left(const machine::RgbImage& screen, int width, int height) {
    RgbPicture part{width, height, {}};
    for (int y = 0; y < height; ++y) {
        auto row = screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width * 3;
        part.rgb.insert(part.rgb.end(), row, row + width * 3);
    }
    return part;
}

class JpegReader : public ::testing::Test {
protected:
    // A failed ASSERT leaves a test between start() and finish(), so the reader is finished here
    // before the blocks are counted. After a test that ran through, this is a second finish().
    void TearDown() override {
        jpeg_reader().finish();
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept";
    }

    std::filesystem::path path(const std::string& name) const { return pc.dir().path() / name; }

    // The engine sees the machine's directory as drive C, so path(name) on the host and C:\name in
    // the engine are the same file.
    std::optional<RgbPicture> read(const std::string& name, ImageHeader* header = nullptr) {
        return testing_support::read_picture(jpeg_reader(), "C:\\" + name, header);
    }

    // SOURCE.PPM of the size, compressed by cjpeg with the options.
    bool make(const std::string& name, int width, int height, const std::vector<std::string>& options) {
        // Each call overwrites SOURCE.PPM, so the source of an earlier picture is gone once the
        // next one is made.
        pc.dir().write("SOURCE.PPM", source_ppm(width, height));
        return cjpeg(options, path("SOURCE.PPM"), path(name));
    }

    // Q.TGA: djpeg's picture of `jpeg` at `scale` ("1/2"), stored top row
    // first as the JPEG rows come, so that both sample the same rows.
    bool make_djpeg_tga(const std::string& jpeg, const char* scale) {
        auto decoded = djpeg(path(jpeg), {"-scale", scale});
        if (!decoded) return false;
        // The header takes the decoded size, not the JPEG's: 2400 x 1800 at 1/2 is written as 1200
        // x 900.
        pc.dir().write("Q.PPM", "P6\n" + std::to_string(decoded->width) + " " + std::to_string(decoded->height) +
                                    "\n255\n" + std::string(decoded->rgb.begin(), decoded->rgb.end()));
        return testing_support::imagemagick({path("Q.PPM").string(), "-orient", "TopLeft", path("Q.TGA").string()});
    }

    testing_support::TestMachine pc;
    // Members are set up in the order they are declared, so this count is taken once pc is up, and
    // blocks its construction may take are not reported as kept. It has to stay below pc.
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
};

TEST_F(JpegReader, RowsEqualDjpegs) {
    // The default size leaves partial blocks at the right and bottom: 97 is 12 * 8 + 1 and 61 is 7
    // * 8 + 5. With 2x2 sampling the units are 16 x 16, and 97 is 6 * 16 + 1.
    struct Case {
        const char* kind;
        std::vector<std::string> options;
        int width = 97;
        int height = 61;
        int bits = 24;
    };
    // The width 641 is 40 * 16 + 1, one column into a new unit, while the one and three column
    // pictures are narrower than a single block. A plain number after -restart counts rows of
    // units; with B it counts the units themselves.
    const std::vector<Case> cases = {
        {"4:4:4", {"-sample", "1x1"}},
        {"4:2:2", {"-sample", "2x1"}},
        {"4:2:0", {"-sample", "2x2"}},
        {"progressive", {"-progressive"}},
        {"progressive 4:2:0, odd size", {"-progressive", "-sample", "2x2"}, 641, 3},
        {"greyscale", {"-grayscale"}, 97, 61, 8},
        {"greyscale, progressive", {"-grayscale", "-progressive"}, 33, 17, 8},
        {"RGB stored as RGB", {"-rgb"}},
        {"restart markers every row", {"-restart", "1"}},
        {"restart markers every block", {"-restart", "1B", "-sample", "1x1"}},
        {"one column", {}, 1, 40},
        {"three columns", {}, 3, 9},
        {"641 columns", {}, 641, 20},
        {"quality 100", {"-quality", "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(make("X.JPG", c.width, c.height, c.options));
        auto want = djpeg(path("X.JPG"));
        ASSERT_TRUE(want);
        ImageHeader header{};
        auto got = read("X.JPG", &header);
        ASSERT_TRUE(got);
        // Greyscale files must be reported as 8 bits, although both pictures are compared as RGB
        // triples below.
        EXPECT_EQ(header.bits_per_pixel, c.bits);
        EXPECT_EQ(header.format_code, format_jpeg);
        EXPECT_EQ(first_difference(*got, *want), "");
    }
}

TEST_F(JpegReader, GreyIsEightBitsThroughAGreyPalette) {
    ASSERT_TRUE(make("G.JPG", 16, 8, {"-grayscale"}));
    ImageHeader header{};
    ASSERT_TRUE(read("G.JPG", &header));
    // A palette entry is three bytes, so entry 128 is at 384 to 386. The first and third bytes are
    // checked at both ends of the ramp and near its middle.
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(header.palette[i * 3], i);
        EXPECT_EQ(header.palette[i * 3 + 2], i);
    }
}

// ImageMagick writes CMYK in Adobe's inverted form; the plain form is made
// by inverting the samples back.
TEST_F(JpegReader, CmykPicturesBecomeRgb) {
    pc.dir().write("SOURCE.PPM", source_ppm(64, 24));
    ASSERT_TRUE(testing_support::imagemagick({path("SOURCE.PPM").string(), "-colorspace", "CMYK", "-quality", "100",
                                              path("C.JPG").string()}));
    auto want = testing_support::decode_with_imagemagick(path("C.JPG"));
    ASSERT_TRUE(want);
    auto got = read("C.JPG");
    ASSERT_TRUE(got);
    // The two programs may round differently on the way from CMYK to RGB, so a small difference is
    // allowed here where the other tests ask for equal bytes.
    EXPECT_LE(largest_component_difference(*got, *want), 2);
    // The source is a second yardstick, independent of ImageMagick's reading of the JPEG. The
    // bound is wider because it takes in the loss of compression and of the trip through CMYK.
    EXPECT_LE(largest_component_difference(*got, *testing_support::decode_with_imagemagick(path("SOURCE.PPM"))), 24)
        << "near the source";
}

TEST_F(JpegReader, OrientationTagTurnsThePicture) {
    ASSERT_TRUE(make("PLAIN.JPG", 45, 22, {"-sample", "1x1"}));
    const std::string plain = testing_support::read_file(path("PLAIN.JPG"));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // The tag is put into the same compressed data each time, so only the orientation differs
        // between the eight pictures.
        pc.dir().write("O.JPG", with_orientation(plain, orientation));
        ASSERT_TRUE(testing_support::imagemagick(
            {path("O.JPG").string(), "-auto-orient", "-depth", "8", path("UPRIGHT.PPM").string()}));
        auto want = parse_netpbm(testing_support::read_file(path("UPRIGHT.PPM")));
        ASSERT_TRUE(want);
        auto got = read("O.JPG");
        ASSERT_TRUE(got);
        EXPECT_EQ(first_difference(*got, *want), "");
        // Orientations 5 to 8 exchange rows and columns, so the stored 45 x 22 is shown as 22 x
        // 45. The identification must give the turned size, width first.
        const bool sideways = orientation >= 5;
        EXPECT_EQ(QV_ANYID("/NO.JPG"), sideways ? "00 JPG 0022 0045 24 001 " : "00 JPG 0045 0022 24 001 ");
    }
}

// Sideways pictures larger than one band take several passes.
TEST_F(JpegReader, SidewaysPictureLargerThanABand) {
    // With orientation 8 a shown row is a stored column, so even the first shown row needs a pixel
    // from each of the 2000 stored rows. Held whole, the picture is 1500 * 2000 * 3 = 9,000,000
    // bytes.
    ASSERT_TRUE(make("PLAIN.JPG", 1500, 2000, {}));
    pc.dir().write("O.JPG", with_orientation(testing_support::read_file(path("PLAIN.JPG")), 8));
    ASSERT_TRUE(testing_support::imagemagick(
        {path("O.JPG").string(), "-auto-orient", "-depth", "8", path("UPRIGHT.PPM").string()}));
    auto want = parse_netpbm(testing_support::read_file(path("UPRIGHT.PPM")));
    auto got = read("O.JPG");
    ASSERT_TRUE(want && got);
    EXPECT_EQ(first_difference(*got, *want), "");
}

// Told the picture is wanted at most a quarter its size, the reader decodes
// at 1/4 and its rows are djpeg's at that scale.
TEST_F(JpegReader, ReducedDecodeEqualsDjpegsScaledOutput) {
    // cols and rows are the size asked for, width and height the size the reader must then report.
    // Scaled sizes round up: 803 / 4 = 200.75 gives 201 and 601 / 4 = 150.25 gives 151.
    struct Case {
        int cols, rows;
        const char* scale;
        int width, height;
    };
    ASSERT_TRUE(make("B.JPG", 803, 601, {}));
    for (const Case& c : std::vector<Case>{{200, 150, "1/4", 201, 151}, {100, 40, "1/8", 101, 76},
                                           {401, 300, "1/2", 402, 301}}) {
        SCOPED_TRACE(c.scale);
        ImageHeader header{};
        header.clear_for_probe();
        ASSERT_TRUE(jpeg_reader().probe("C:\\B.JPG", header));
        // The call belongs between probe() and start(): it takes the probed header and puts the
        // reduced size in it, and the decode started next delivers rows of that size.
        ASSERT_TRUE(jpeg_reader().reduce(header, static_cast<int16_t>(c.cols), static_cast<int16_t>(c.rows)));
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        ASSERT_TRUE(jpeg_reader().start("C:\\B.JPG", {}));
        // Sized from the header after reduce(), so a line holds the reduced row: 201 * 3 = 603
        // bytes at 1/4.
        std::vector<uint8_t> line(static_cast<std::size_t>(header.width) * 3);
        RgbPicture got{header.width, header.height, {}};
        for (int row = 0; row < header.height; ++row) {
            ASSERT_TRUE(jpeg_reader().read_line(static_cast<int16_t>(row), line));
            got.rgb.insert(got.rgb.end(), line.begin(), line.end());
        }
        jpeg_reader().finish();
        auto want = djpeg(path("B.JPG"), {"-scale", c.scale});
        ASSERT_TRUE(want);
        EXPECT_EQ(first_difference(got, *want), "");
    }
    ImageHeader header{};
    header.clear_for_probe();
    ASSERT_TRUE(jpeg_reader().probe("C:\\B.JPG", header));
    // Half size has 402 columns, fewer than the 500 wanted, so the reduction is refused even
    // though its 301 rows would be enough for 200.
    EXPECT_FALSE(jpeg_reader().reduce(header, 500, 200)) << "more than half the columns: full size";
}

TEST_F(JpegReader, SizeToSizeViewIsDjpegsPicture) {
    ASSERT_TRUE(make("V.JPG", 300, 200, {}));
    // T.JPG holds the same compressed data as V.JPG; only the tag differs, and it makes the shown
    // picture 200 x 300.
    pc.dir().write("T.JPG", with_orientation(testing_support::read_file(path("V.JPG")), 6));
    auto want = djpeg(path("V.JPG"));
    ASSERT_TRUE(want);
    EXPECT_EQ(QV_ANY("/NV.JPG /M71 /SO /PF"), "00000000");
    // Only the picture's own corner of the screen is compared; what lies around it is not checked.
    EXPECT_EQ(first_difference(top_left(pc->render(), 300, 200), *want), "");

    ASSERT_TRUE(testing_support::imagemagick(
        {path("T.JPG").string(), "-auto-orient", "-depth", "8", path("UPRIGHT.PPM").string()}));
    auto turned = parse_netpbm(testing_support::read_file(path("UPRIGHT.PPM")));
    ASSERT_TRUE(turned);
    EXPECT_EQ(QV_ANY("/NT.JPG /M71 /SO /PF"), "00000000");
    EXPECT_EQ(first_difference(top_left(pc->render(), 200, 300), *turned), "");
}

// Best fit of a large picture decodes at a reduced scale (1/2: 1/4 would give
// fewer than 640 columns): the view equals the view of djpeg's 1/2 picture
// stored as a TGA. One pixel a dot (/SO) shows the stored pixels.
TEST_F(JpegReader, BestFitViewMapsFromTheReducedPicture) {
    ASSERT_TRUE(make("L.JPG", 2400, 1800, {}));
    const std::pair<const char*, const char*> cases[] = {{" /SB", "1/2"}, {" /SS", "1/2"}, {" /SO", "1/1"}};
    for (const auto& [switches, scale] : cases) {
        SCOPED_TRACE(switches);
        ASSERT_TRUE(make_djpeg_tga("L.JPG", scale));
        EXPECT_EQ(QV_ANY(std::string("/NQ.TGA /M71 /PF /WR639 /WB479") + switches), "00000000");
        // Both views are drawn on the same machine, so this screen is taken before the JPEG is
        // shown.
        machine::RgbImage from_tga = pc->render();
        EXPECT_EQ(QV_ANY(std::string("/NL.JPG /M71 /PF /WR639 /WB479") + switches), "00000000");
        machine::RgbImage from_jpeg = pc->render();
        EXPECT_EQ(first_difference(RgbPicture{from_jpeg.width, from_jpeg.height, from_jpeg.rgb},
                                   RgbPicture{from_tga.width, from_tga.height, from_tga.rgb}),
                  "");
    }
}

// Printed two inches wide at 300 dpi (600 dots), the picture decodes at 1/2:
// the printer gets the same bytes as for djpeg's 1/2 picture, in PostScript
// too. One pixel a dot (/SO) prints the stored pixels, never a reduced
// decode's.
TEST_F(JpegReader, SmallPrintMapsFromTheReducedPicture) {
    ASSERT_TRUE(make("L.JPG", 2400, 1800, {}));
    const std::pair<const char*, const char*> cases[] = {
        {"/OD0 /WR2 /WB1.5", "1/2"}, {"/OD0 /SO /WR2 /WB1.5", "1/1"}, {"/OD2 /WR2 /WB1.5", "1/2"}};
    for (const auto& [switches, scale] : cases) {
        SCOPED_TRACE(switches);
        ASSERT_TRUE(make_djpeg_tga("L.JPG", scale));
        std::string printed[2];
        const char* names[2] = {"Q.TGA", "L.JPG"};
        for (int i = 0; i < 2; ++i) {
            // The size before the job marks where its output starts, so the substr below takes
            // this job's bytes and none of the earlier ones.
            const std::size_t before = pc.dir().read("PRN.OUT").size();  // the printer file grows
            EXPECT_EQ(QV_PRANY(std::string("/N") + names[i] + " " + switches), "00");
            printed[i] = pc.dir().read("PRN.OUT").substr(before);
        }
        // Two empty outputs would also be equal, so the comparison below proves something only if
        // the first job printed.
        EXPECT_FALSE(printed[0].empty());
        // Compared inside EXPECT_TRUE so that a failure reports the two sizes and does not dump
        // the printer data.
        EXPECT_TRUE(printed[0] == printed[1]) << "sizes " << printed[0].size() << " and " << printed[1].size();
    }
}

// Damaged data: the rows before the damage are decoded, a row past it fails,
// and neither the view nor the print goes wrong.
TEST_F(JpegReader, TruncatedAndFlippedFilesAnswerACode) {
    ASSERT_TRUE(make("GOOD.JPG", 120, 96, {}));
    const std::string good = testing_support::read_file(path("GOOD.JPG"));
    ASSERT_TRUE(make("PROG.JPG", 120, 96, {"-progressive"}));
    const std::string progressive = testing_support::read_file(path("PROG.JPG"));

    // A baseline file stores its rows from top to bottom, so half the file still holds the first
    // row but not the last.
    pc.dir().write("CUT.JPG", good.substr(0, good.size() / 2));
    ImageHeader header{};
    header.clear_for_probe();
    ASSERT_TRUE(jpeg_reader().probe("C:\\CUT.JPG", header));
    ASSERT_TRUE(jpeg_reader().start("C:\\CUT.JPG", {}));
    std::vector<uint8_t> line(120 * 3);
    // The reference is the undamaged file, as the first row of the cut one must not differ from
    // it.
    auto want = djpeg(path("GOOD.JPG"));
    ASSERT_TRUE(want);
    EXPECT_EQ(jpeg_reader().read_line(0, line), 1);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), want->rgb.begin())) << "the first row is whole";
    EXPECT_EQ(jpeg_reader().read_line(95, line), 0) << "the last row is past the data";
    jpeg_reader().finish();
    EXPECT_EQ(QV_ANY("/NCUT.JPG /M71 /PF"), "13") << "drawn as far as it goes, answered as the print";
    EXPECT_EQ(QV_PRANY("/NCUT.JPG /OD0"), "13");
    // A good picture straight after the failed ones must print normally, so no error may linger
    // from the cut file.
    EXPECT_EQ(QV_PRANY("/NGOOD.JPG /OD0"), "00");

    for (const std::string* file : {&good, &progressive}) {
        // Length 2 keeps only the start marker, 3 ends inside the next marker, and size - 2 drops
        // just the end marker.
        for (std::size_t length : {std::size_t{2}, std::size_t{3}, std::size_t{40}, file->size() / 3,
                                   file->size() - 2}) {
            pc.dir().write("BAD.JPG", file->substr(0, length));
            // The answer may be two digits or eight, so only the first two are compared. No answer
            // at all becomes "--", which fails the check.
            const std::string code = QV_ANY("/NBAD.JPG /M71 /PF").value_or("--").substr(0, 2);
            EXPECT_TRUE(code == "00" || code == "13") << length << ": " << code;
        }
        // The start marker in bytes 0 and 1 is left alone. As 97 % 8 is 1, the flipped bit moves
        // up by one at each step: bit 2 at byte 2, bit 3 at byte 99, bit 4 at byte 196.
        for (std::size_t at = 2; at < file->size(); at += 97) {
            std::string flipped = *file;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
            pc.dir().write("BAD.JPG", flipped);
            const std::string code = QV_ANY("/NBAD.JPG /M71 /PF").value_or("--").substr(0, 2);
            // Both answers are accepted because a flipped bit may change the picture without
            // making the data unreadable.
            EXPECT_TRUE(code == "00" || code == "13") << at << ": " << code;
        }
    }
}

// Where each scan's entropy-coded data end: the first marker after its SOS
// segment (stuffed bytes and restart markers lie inside the data).
std::vector<std::size_t> scan_ends(const std::string& jpeg) {
    // char may be signed, and then 0xFF would read as -1 and match no marker; hence the unsigned
    // view.
    auto byte = [&](std::size_t at) { return static_cast<uint8_t>(jpeg[at]); };
    std::vector<std::size_t> ends;
    for (std::size_t at = 2; at + 3 < jpeg.size(); ++at) {
        if (byte(at) != 0xFF || byte(at + 1) != 0xDA) continue;
        // The segment length is big-endian and counts its own two bytes but not the marker. With
        // SOS at 600 and length 00 0C, the data start at 600 + 2 + 12 = 614.
        std::size_t data = at + 2 + (std::size_t{byte(at + 2)} << 8 | byte(at + 3));
        // Skipped as data are FF 00 (a stuffed byte), FF FF (fill) and FF D0 to FF D7 (restarts):
        // D3 & F8 is D0, but DA & F8 is D8 and stops the loop. Without a further marker it stops
        // at the last byte.
        while (data + 1 < jpeg.size() &&
               !(byte(data) == 0xFF && byte(data + 1) != 0 && byte(data + 1) != 0xFF && (byte(data + 1) & 0xF8) != 0xD0))
            ++data;
        ends.push_back(data);
        // The loop's own ++at then lands on the marker just found, which may itself be the next
        // SOS.
        at = data - 1;
    }
    return ends;
}

// A progressive picture cut short is shown whole from the scans that came
// complete: djpeg's picture of the file ended after the last of them.
TEST_F(JpegReader, CutProgressivePictureShownFromItsWholeScans) {
    ASSERT_TRUE(make("PROG.JPG", 160, 120, {"-progressive"}));
    const std::string whole = testing_support::read_file(path("PROG.JPG"));
    const std::vector<std::size_t> ends = scan_ends(whole);
    // Enough scans are needed for the cuts below to leave some whole scans before them.
    ASSERT_GT(ends.size(), 5u);
    for (int percent : {40, 70, 90}) {
        SCOPED_TRACE(std::to_string(percent) + "%");
        const std::size_t cut = whole.size() * percent / 100;
        std::size_t last_whole = 0;
        // The ends rise, so the last one not past the cut stays. With ends at 1000, 2500 and 4000
        // and a cut at 3000, last_whole is 2500; an end exactly at the cut counts as whole.
        for (std::size_t end : ends)
            if (end <= cut) last_whole = end;
        ASSERT_GT(last_whole, 0u);
        pc.dir().write("CUT.JPG", whole.substr(0, cut));
        // The end marker FF D9 is added so that djpeg gets a properly ended file holding just the
        // complete scans.
        pc.dir().write("SCANS.JPG", whole.substr(0, last_whole) + "\xFF\xD9");
        auto want = djpeg(path("SCANS.JPG"));
        auto got = read("CUT.JPG");
        ASSERT_TRUE(want);
        ASSERT_TRUE(got) << "every row is delivered";
        EXPECT_EQ(first_difference(*got, *want), "");
        EXPECT_EQ(QV_ANY("/NCUT.JPG /M71 /SO"), "13") << "shown, but the picture ended early";
        EXPECT_EQ(QV_PRANY("/NCUT.JPG /OD1 /PRCUT.PS"), "13");
        // Turned by its orientation tag, it is gathered in more than one pass.
        pc.dir().write("TURNED.JPG", with_orientation(whole.substr(0, cut), 6));
        auto turned = read("TURNED.JPG");
        ASSERT_TRUE(turned);
        EXPECT_EQ(turned->width, 120);
        // Orientation 6 shows the stored left column as the top row, read from the bottom up. The
        // shown first pixel is therefore stored row 119, column 0, at byte 119 * 160 * 3 = 57120;
        // only its red sample is compared.
        EXPECT_EQ(turned->rgb[0 * 3], want->rgb[(119 * 160 + 0) * 3]) << "the stored bottom-left is the shown top-left";
    }
    // The uncut file must answer success, which ties the 13 above to the cut and not to
    // progressive pictures as such.
    EXPECT_EQ(QV_ANY("/NPROG.JPG /M71 /SO"), "00000000");
    EXPECT_EQ(QV_PRANY("/NPROG.JPG /OD1 /PRPROG.PS"), "00");
}

// A progressive picture's coefficients are held whole: PIXMATE_DECODER_MB
// says how much the library may take.
TEST(JpegDecoderMemory, SettingBoundsTheLibrary) {
    // The coefficients take 2400 * 1800 * 3 * 2 = 25,920,000 bytes at two bytes each: over a bound
    // of 16 MB, under one of 64, and within what is allowed when nothing is set.
    for (const auto& [setting, answer] : std::vector<std::pair<std::string, std::string>>{
             {"", "00000000"}, {"16", "81"}, {"64", "00000000"}}) {
        SCOPED_TRACE(setting);
        testing_support::Settings settings;
        if (!setting.empty()) settings["PIXMATE_DECODER_MB"] = setting;
        // Settings are handed over when the machine is built, so each case needs a machine of its
        // own, and the test does without the fixture's.
        testing_support::TestMachine pc(settings);
        // 2400 x 1800 at 4:4:4: 26 MB of coefficients.
        pc.dir().write("SOURCE.PPM", source_ppm(2400, 1800));
        // With 1x1 sampling all three components keep full size; 2x2 would halve the total to
        // about 13 MB, below the 16 MB bound.
        ASSERT_TRUE(cjpeg({"-progressive", "-sample", "1x1"}, pc.dir().path() / "SOURCE.PPM", pc.dir().path() / "BIG.JPG"));
        EXPECT_EQ(QV_ANY("/NBIG.JPG /M71 /SB"), answer);
    }
    std::string error;
    // A value of 8 is refused when the configuration is read, before any picture is opened. The
    // lookup answers for this one name alone, so no other setting can cause the refusal.
    EXPECT_FALSE(machine::MachineConfig::from_settings(
        [](const char* name) -> std::optional<std::string> {
            return std::string(name) == "PIXMATE_DECODER_MB" ? std::optional<std::string>("8") : std::nullopt;
        },
        &error));
    // The message has to name the setting, so that the user can tell which one was refused.
    EXPECT_NE(error.find("PIXMATE_DECODER_MB"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
