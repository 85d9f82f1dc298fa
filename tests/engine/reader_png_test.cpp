// PNG pictures made by ImageMagick in every colour type and depth, against
// netpbm's pngtopam (16-bit samples brought to 8 by pamdepth); transparent
// ones against ImageMagick laying them over the background; damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "engine/readers/png.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::first_difference;
using testing_support::largest_component_difference;
using testing_support::RgbPicture;

// Colour ramps with a transparency ramp across and a few fully clear and fully
// solid stretches.
std::string source_pam(int width, int height) {
    // The PAM header ends at the newline after ENDHDR, and the samples follow at once as raw
    // bytes, four to a pixel in the order red, green, blue, alpha.
    std::string pam = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The ramp divides by the last column's index so that it ends exactly on 255; max
            // keeps a picture one pixel wide from dividing by zero.
            pam += static_cast<char>((x * 255) / std::max(width - 1, 1));
            pam += static_cast<char>((y * 255) / std::max(height - 1, 1));
            // Blue wraps at 256 instead of ramping, which puts sharp steps among the smooth red
            // and green.
            pam += static_cast<char>((x * 7 + y * 3) % 256);
            // For a width of 83 the columns 0 to 15 are fully clear and 67 to 82 fully solid.
            // Between them alpha changes by 3 a column and 40 a row, wrapping at 256, so partly
            // clear pixels of many levels get blended.
            const int alpha = x < width / 5 ? 0 : x > width * 4 / 5 ? 255 : (y * 40 + x * 3) % 256;
            pam += static_cast<char>(alpha);
        }
    return pam;
}

// Each test gets its own machine, whose directory is the C: drive that the reader sees. The block
// count is taken once the machine stands and compared while it still stands, so blocks the machine
// itself holds at the start do not count as kept.
class PngReader : public ::testing::Test {
protected:
    void TearDown() override {
        // A failed ASSERT leaves a test before its own finish, so the reader is closed here before
        // the blocks are counted. After a test that did finish, this is a second call, which has
        // to do no harm.
        png_reader().finish();
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept";
    }

    std::filesystem::path path(const std::string& name) const { return pc.dir().path() / name; }

    // pngtopam's picture at 8 bits; with a background, ImageMagick's picture
    // laid over it.
    std::optional<RgbPicture> oracle(const std::string& name, const std::string& background = "") {
        // The picture is flattened by ImageMagick itself, because pngtopam, run without options as
        // below, gives the colours alone and leaves transparency out.
        if (!background.empty())
            return testing_support::decode_with_tool({"/usr/bin/convert", path(name).string(), "-background", background,
                                                      "-alpha", "remove", "-depth", "8", "ppm:-"});
        testing_support::RunResult run = testing_support::run_program({"/usr/bin/pngtopam", path(name).string()});
        if (run.status != 0) return std::nullopt;
        // pamdepth is given a file to read, so pngtopam's output goes through one in the test
        // directory. Each call overwrites it, which is fine because the picture is decoded before
        // oracle returns.
        pc.dir().write("ORACLE.PNM", run.out);
        return testing_support::decode_with_tool({"/usr/bin/pamdepth", "255", path("ORACLE.PNM").string()});
    }

    testing_support::TestMachine pc;
    // Declared after pc on purpose: members are initialised in order, so this count is taken with
    // the machine already built.
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
};

TEST_F(PngReader, RowsEqualPngtopams) {
    struct Case {
        const char* kind;
        std::vector<std::string> options;
        // What the header should report, not the depth in the file: grey and palette pictures
        // answer 8 even at 1 or 16 bits a sample, and RGB answers 24 with or without alpha.
        int bits;
        // Zero asks for identical rows. The cases with 16-bit samples or blending allow 1, since
        // two programs may round such a sample to neighbouring levels.
        int tolerance = 0;
        std::string background = "";  // transparent pixels are laid over it
    };
    // An option starting with PNG names the output format and is not passed on as a switch. Where
    // a background is named in the options, the last field has to repeat the same colour, or the
    // two pictures are laid over different ones.
    const std::vector<Case> cases = {
        {"grey 1 bit", {"-alpha", "off", "-colorspace", "Gray", "-threshold", "50%", "-define", "png:bit-depth=1", "-define", "png:color-type=0"}, 8},
        {"grey 2 bits", {"-alpha", "off", "-colorspace", "Gray", "-depth", "2", "-define", "png:bit-depth=2", "-define", "png:color-type=0"}, 8},
        {"grey 4 bits", {"-alpha", "off", "-colorspace", "Gray", "-depth", "4", "-define", "png:bit-depth=4", "-define", "png:color-type=0"}, 8},
        {"grey 8 bits", {"-alpha", "off", "-colorspace", "Gray", "-define", "png:bit-depth=8", "-define", "png:color-type=0"}, 8},
        {"grey 16 bits", {"-alpha", "off", "-colorspace", "Gray", "-depth", "16", "-define", "png:bit-depth=16", "-define", "png:color-type=0"}, 8, 1},
        {"grey and alpha 8 bits", {"-colorspace", "Gray", "-define", "png:bit-depth=8", "-define", "png:color-type=4"}, 8, 1, "white"},
        {"grey and alpha 16 bits", {"-colorspace", "Gray", "-depth", "16", "-define", "png:bit-depth=16", "-define", "png:color-type=4"}, 8, 1, "white"},
        {"palette 1 bit", {"-alpha", "off", "-colors", "2", "-define", "png:bit-depth=1", "-define", "png:color-type=3"}, 8},
        {"palette 2 bits", {"-alpha", "off", "-colors", "4", "-define", "png:bit-depth=2", "-define", "png:color-type=3"}, 8},
        {"palette 4 bits", {"-alpha", "off", "-colors", "16", "-define", "png:bit-depth=4", "-define", "png:color-type=3"}, 8},
        {"palette 8 bits", {"-alpha", "off", "-colors", "200", "-define", "png:bit-depth=8", "-define", "png:color-type=3"}, 8},
        {"palette with transparency", {"-colors", "64", "PNG8"}, 8, 1, "white"},
        {"RGB 8 bits", {"-alpha", "off", "PNG24"}, 24},
        {"RGB 16 bits", {"-alpha", "off", "-depth", "16", "PNG48"}, 24, 1},
        {"RGB and alpha 8 bits over white", {"PNG32"}, 24, 1, "white"},
        {"RGB and alpha 8 bits over the file's background", {"-background", "#3080c0", "PNG32"}, 24, 1, "#3080c0"},
        {"RGB and alpha 16 bits", {"-depth", "16", "PNG64"}, 24, 1, "white"},
        {"interlaced RGB", {"-alpha", "off", "-interlace", "Line", "PNG24"}, 24},
        {"interlaced palette", {"-alpha", "off", "-colors", "16", "-interlace", "Line", "PNG8"}, 8},
        {"interlaced RGB and alpha 16 bits", {"-depth", "16", "-interlace", "Line", "PNG64"}, 24, 1, "white"},
    };
    // At 83 pixels a row of packed samples ends inside a byte: 83 bits are 10 bytes and 3 bits, at
    // 2 bits a sample 20 bytes and 6 bits, at 4 bits 41 bytes and a half. A reader that miscounts
    // the last byte shows it here.
    pc.dir().write("SOURCE.PAM", source_pam(83, 29));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> args{path("SOURCE.PAM").string()};
        std::string format;
        for (const std::string& option : c.options) {
            // "PNG24" becomes the prefix in "PNG24:.../X.PNG"; without one, the file's extension
            // picks the format. The test is case-sensitive, so a "png:bit-depth=1" define stays an
            // ordinary argument.
            if (option.rfind("PNG", 0) == 0) format = option + ":";
            else args.push_back(option);
        }
        args.push_back(format + path("X.PNG").string());
        ASSERT_TRUE(testing_support::imagemagick(args));
        auto want = oracle("X.PNG", c.background);
        ASSERT_TRUE(want);
        ImageHeader header{};
        auto got = testing_support::read_picture(png_reader(), "C:\\X.PNG", &header);
        ASSERT_TRUE(got);
        EXPECT_EQ(header.bits_per_pixel, c.bits);
        EXPECT_EQ(header.format_code, format_png);
        if (c.tolerance == 0)
            EXPECT_EQ(first_difference(*got, *want), "");
        else
            EXPECT_LE(largest_component_difference(*got, *want), c.tolerance) << first_difference(*got, *want);
    }
}

TEST_F(PngReader, IdentifiedAndShownSizeToSize) {
    pc.dir().write("SOURCE.PAM", source_pam(123, 45));
    ASSERT_TRUE(testing_support::imagemagick({path("SOURCE.PAM").string(), "-alpha", "off", "PNG24:" + path("P.PNG").string()}));
    EXPECT_EQ(QV_ANYID("/NP.PNG"), "00 PNG 0123 0045 24 001 ");
    EXPECT_EQ(QV_ANY("/NP.PNG /M71 /SO /PF"), "00000000");
    auto want = oracle("P.PNG");
    ASSERT_TRUE(want);
    machine::RgbImage screen = pc->render();
    // The picture is expected unscaled in the top left corner, so 123 x 3 = 369 bytes are cut from
    // each of the first 45 screen rows. A row's start is found with the screen's own width, not
    // the picture's.
    RgbPicture shown{123, 45, {}};
    for (int y = 0; y < 45; ++y) {
        auto row = screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width * 3;
        shown.rgb.insert(shown.rgb.end(), row, row + 123 * 3);
    }
    EXPECT_EQ(first_difference(shown, *want), "");
    EXPECT_EQ(QV_PRANY("/NP.PNG /OD0"), "00");
}

TEST_F(PngReader, DamagedFilesAnswerACode) {
    pc.dir().write("SOURCE.PAM", source_pam(120, 90));
    for (const char* format : {"PNG24:", "PNG8:"}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(format) + (interlaced ? " interlaced" : ""));
            std::vector<std::string> args{path("SOURCE.PAM").string(), "-alpha", "off", "-colors", "200"};
            if (interlaced) args.insert(args.end(), {"-interlace", "Line"});
            args.push_back(format + path("GOOD.PNG").string());
            ASSERT_TRUE(testing_support::imagemagick(args));
            const std::string good = testing_support::read_file(path("GOOD.PNG"));

            // The length is cut to two thirds, which leaves the header whole and ends the file
            // among its later chunks.
            pc.dir().write("CUT.PNG", good.substr(0, good.size() * 2 / 3));
            EXPECT_EQ(QV_ANY("/NCUT.PNG /M71 /PF"), "13") << "rows before the end are drawn, answered as the print";
            EXPECT_EQ(QV_PRANY("/NCUT.PNG /OD0"), "13");
            EXPECT_FALSE(testing_support::read_picture(png_reader(), "C:\\CUT.PNG")) << "a row past the end fails";

            testing_support::expect_bit_flips_answer_a_code(pc.dir(), good, "BAD.PNG", good.size(), good.size() / 37);
        }
    }
}

// The offset of the first IDAT chunk's data and of each chunk's checksum.
struct PictureData {
    // Zero means no IDAT was found yet. A real offset is at least 16: the 8-byte signature, then a
    // chunk's length and type.
    std::size_t first_data = 0;
    std::vector<std::size_t> checksums;
};
PictureData picture_data(const std::string& png) {
    PictureData found;
    // Starts past the signature and goes on while a whole length and type can still be read.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        uint32_t length = 0;
        // Chunk lengths are stored high byte first. The cast to an unsigned byte stops values from
        // 80h up from being sign-extended over the bytes already gathered.
        for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(png[at + i]);
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            if (found.first_data == 0) found.first_data = at + 8;
            found.checksums.push_back(at + 8 + length);
        }
        // A chunk is its data plus 12 bytes: length, type and checksum, 4 each. A 13-byte IHDR at
        // 8 thus leads to the next chunk at 33. The length is widened first so that the sum is not
        // taken in 32 bits.
        at += 12 + std::size_t{length};
    }
    return found;
}

// A file cut inside its first 8 KB of picture data, or whose picture data
// fail their checksum, shows the rows that decoded, and the view answers as
// the print does.
TEST_F(PngReader, DamagedPictureDataShowWhatDecodedAndAnswer13) {
    std::string noise = "P6\n160 120\n255\n";
    uint32_t seed = 7;
    for (int i = 0; i < 160 * 120 * 3; ++i) {
        seed = seed * 1103515245 + 12345;
        // Red is pseudo-random, so the file cannot shrink much and 5000 bytes fall well short of
        // its data; green and blue hold the row number, since 480 samples make a row. The fixed
        // seed gives the same picture in every run.
        noise += static_cast<char>(i % 3 == 0 ? (seed >> 16) & 0xFF : i / 480);
    }
    pc.dir().write("NOISE.PPM", noise);
    ASSERT_TRUE(testing_support::imagemagick({path("NOISE.PPM").string(), "PNG24:" + path("GOOD.PNG").string()}));
    const std::string good = testing_support::read_file(path("GOOD.PNG"));
    const PictureData data = picture_data(good);
    ASSERT_FALSE(data.checksums.empty());
    auto want = oracle("GOOD.PNG");
    ASSERT_TRUE(want);

    std::string bad_checksum = good;
    // One bit of the stored checksum is flipped and the data stay as they were, so each row that
    // is delivered can still be compared exactly.
    bad_checksum[data.checksums.back()] ^= 1;
    // The least row counts are loose floors. A row is 481 bytes before compression, its filter
    // byte included, so 5000 bytes hold about 10 rows even if nothing shrinks, and 5 are asked
    // for.
    for (const auto& [what, bytes, least_rows] : std::vector<std::tuple<std::string, std::string, int>>{
             {"cut 5000 bytes into the data", good.substr(0, data.first_data + 5000), 5},
             {"last chunk's checksum", bad_checksum, 100}}) {
        SCOPED_TRACE(what);
        pc.dir().write("BAD.PNG", bytes);
        ImageHeader header{};
        header.clear_for_probe();
        ASSERT_TRUE(png_reader().probe("C:\\BAD.PNG", header));
        // Both probe and start have to accept the damaged file; the damage may only show later,
        // when read_line comes to it.
        ASSERT_TRUE(png_reader().start("C:\\BAD.PNG", {}));
        std::vector<uint8_t> line(160 * 3);
        int rows = 0;
        // Stops at the first row that fails, so rows ends as the number delivered.
        for (; rows < 120 && png_reader().read_line(static_cast<int16_t>(rows), line); ++rows)
            EXPECT_TRUE(std::equal(line.begin(), line.end(), want->rgb.begin() + rows * 160 * 3)) << "row " << rows;
        png_reader().finish();
        EXPECT_GE(rows, least_rows) << "the rows whose data came are delivered";
        EXPECT_EQ(QV_ANY("/NBAD.PNG /M71 /SO"), "13");
        EXPECT_EQ(QV_PRANY("/NBAD.PNG /OD0 /PRBAD.PCL"), "13");
    }
}

}  // namespace
}  // namespace engine
