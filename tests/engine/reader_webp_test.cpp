// WebP pictures made by cwebp, img2webp and webpmux, against libwebp's own
// dwebp (the same decoder: equal pixel for pixel, lossy ones too), laid over
// white by ImageMagick where they are transparent; orientation against
// ImageMagick turning dwebp's picture; cut and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "engine/readers/webp.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::first_difference;
using testing_support::largest_component_difference;
using testing_support::RgbPicture;

// Colour ramps, sharp edges and a transparency ramp with clear and solid
// stretches.
std::string source_pam(int width, int height, int shift = 0) {
    std::string pam = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Blocks 9 wide and 7 high run in diagonals, every third one with red 230. With shift
            // 20, x 0 counts as block column 2, so two frames of the same size still differ.
            const bool edge = ((x + shift) / 9 + y / 7) % 3 == 0;
            // The divisor is at least 1, because the one-column case has width 1 and would divide
            // by zero here.
            pam += static_cast<char>(edge ? 230 : (x * 255) / std::max(width - 1, 1));
            pam += static_cast<char>((y * 255) / std::max(height - 1, 1));
            pam += static_cast<char>((x * 7 + y * 3 + shift) % 256);
            // At width 60, x below 12 is clear and x above 48 is solid; between them alpha climbs
            // by 3 a pixel and 40 a row, wrapping at 256.
            pam += static_cast<char>(x < width / 5 ? 0 : x > width * 4 / 5 ? 255 : (y * 40 + x * 3) % 256);
        }
    return pam;
}

// An EXIF chunk's data holding only the orientation.
std::string exif_with_orientation(int orientation) {
    // The lengths are spelled out because the literals hold zero bytes, at which a plain C string
    // would end. The orientation is a big-endian 16-bit number, so its high byte, 0, goes first;
    // the six zeros after it fill up the value field and say that no further directory follows.
    return std::string("MM\0*\0\0\0\x08", 8) + std::string("\0\x01", 2) + std::string("\x01\x12\0\x03", 4) +
           std::string("\0\0\0\x01", 4) + static_cast<char>(0) + static_cast<char>(orientation) + std::string(6, '\0');
}

class WebpReader : public ::testing::Test {
protected:
    void TearDown() override {
        // The reader is closed before the count, because a test stopped by an ASSERT may have left
        // a picture open, and its blocks would then look like a leak. TearDown runs after such a
        // stop too.
        webp_reader().finish();
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept";
    }

    std::filesystem::path path(const std::string& name) const { return pc.dir().path() / name; }

    // Only the exit status counts: a failing tool gives false, and the tests stop on that with
    // ASSERT_TRUE.
    bool run(const std::vector<std::string>& argv) { return testing_support::run_program(argv).status == 0; }

    // SOURCE.PNG (opaque unless `alpha`) compressed by cwebp with the options.
    bool cwebp(const std::string& name, int width, int height, bool alpha, std::vector<std::string> options) {
        pc.dir().write("SOURCE.PAM", source_pam(width, height));
        // The PNG32 and PNG24 prefixes fix the stored format, so the alpha channel is there or
        // absent by choice and not by what ImageMagick finds in the pixels. Switching alpha off
        // keeps the colours as they are, without blending.
        if (!testing_support::imagemagick({path("SOURCE.PAM").string(), "-alpha", alpha ? "on" : "off",
                                           (alpha ? "PNG32:" : "PNG24:") + path("SOURCE.PNG").string()}))
            return false;
        std::vector<std::string> argv{"/usr/bin/cwebp", "-quiet"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {path("SOURCE.PNG").string(), "-o", path(name).string()});
        return run(argv);
    }

    // dwebp's picture, laid over white.
    std::optional<RgbPicture> dwebp(const std::string& name) {
        // PAM keeps the alpha channel, so the blending over white happens in decode_over_white and
        // not in dwebp.
        if (!run({"/usr/bin/dwebp", "-quiet", "-pam", path(name).string(), "-o", path("ORACLE.PAM").string()}))
            return std::nullopt;
        return testing_support::decode_over_white(path("ORACLE.PAM"));
    }

    // The picture stored as a PNG of its own, which the PNG reader shows as it is.
    bool store_as_png(const RgbPicture& picture, const std::string& name) {
        // The pixel bytes follow the header directly, three a pixel and without row padding, so
        // picture.rgb must hold exactly width * height * 3 bytes.
        pc.dir().write("P.PPM", "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) +
                                    "\n255\n" + std::string(picture.rgb.begin(), picture.rgb.end()));
        return testing_support::imagemagick({path("P.PPM").string(), "PNG24:" + path(name).string()});
    }

    testing_support::TestMachine pc;
    // Members are initialised in order, so this count is taken after pc exists and includes any
    // blocks held by then. TearDown compares while pc is still alive, which keeps both counts on
    // the same footing.
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
};

// Each case makes one file, decodes it with dwebp and with the reader, and compares the two.
// Opaque cases must match exactly; the alpha cases may differ by 1 a component.
TEST_F(WebpReader, RowsEqualDwebps) {
    struct Case {
        const char* kind;
        std::vector<std::string> options;
        bool alpha = false;
        int tolerance = 0;  // ImageMagick lays transparent pixels over white
        int width = 83;
        int height = 29;
    };
    // Lossy WebP stores colour at half resolution both ways, so 641 by 3 and 1 by 40 make the last
    // column or row stand on half a pair. The -exact option keeps the colours under clear pixels,
    // which must still come out white.
    const std::vector<Case> cases = {
        {"lossless", {"-lossless"}},
        {"lossy", {"-q", "75"}},
        {"lossy, odd size", {"-q", "40"}, false, 0, 641, 3},
        {"lossy, one column", {"-q", "75"}, false, 0, 1, 40},
        {"lossless with alpha", {"-lossless", "-exact"}, true, 1},
        {"lossy with alpha", {"-q", "75"}, true, 1},
        {"lossy with lossless-coded alpha", {"-q", "75", "-alpha_q", "100"}, true, 1},
        {"lossy with filtered alpha", {"-q", "75", "-alpha_filter", "best", "-alpha_q", "60"}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(cwebp("X.WEB", c.width, c.height, c.alpha, c.options));
        auto want = dwebp("X.WEB");
        ASSERT_TRUE(want);
        ImageHeader header{};
        auto got = testing_support::read_picture(webp_reader(), "C:\\X.WEB", &header);
        ASSERT_TRUE(got);
        EXPECT_EQ(header.bits_per_pixel, 24);
        EXPECT_EQ(header.format_code, format_webp);
        EXPECT_LE(largest_component_difference(*got, *want), c.tolerance) << first_difference(*got, *want);
    }
}

// Shown one pixel a pixel in a 24-bit mode the screen holds dwebp's picture;
// in a 256-colour mode, and printed, it is what the same picture stored as a
// PNG gives.
TEST_F(WebpReader, ShownAndPrintedAsItsReferenceDecode) {
    // The picture is opaque, so no blending comes between dwebp's pixels and the screen, and an
    // exact match can be asked for.
    ASSERT_TRUE(cwebp("V.WEB", 150, 90, false, {"-q", "80"}));
    auto want = dwebp("V.WEB");
    ASSERT_TRUE(want && store_as_png(*want, "REF.PNG"));
    // The width and height come back padded to four digits: 150 by 90 reads 0150 0090.
    EXPECT_EQ(QV_ANYID("/NV.WEB"), "00 WEB 0150 0090 24 001 ");
    EXPECT_EQ(QV_ANY("/NV.WEB /M71 /SO /PF"), "00000000");
    EXPECT_EQ(first_difference(testing_support::screen_top_left(pc->render(), 150, 90), *want), "");

    for (const char* view : {" /M19 /PF", " /M40 /SB /PF"}) {
        SCOPED_TRACE(view);
        // The PNG goes first and its screen is kept in a variable, since the next view replaces
        // what the machine shows. An ASSERT stands here because without a good reference the
        // comparison below would mean nothing.
        ASSERT_EQ(QV_ANY(std::string("/NREF.PNG") + view), "00000000");
        const machine::RgbImage reference = pc->render();
        EXPECT_EQ(QV_ANY(std::string("/NV.WEB") + view), "00000000");
        const machine::RgbImage shown = pc->render();
        EXPECT_EQ(first_difference(RgbPicture{shown.width, shown.height, shown.rgb},
                                   RgbPicture{reference.width, reference.height, reference.rgb}),
                  "");
    }
    for (const std::string driver : {" /OD0", " /OD2", " /OD4"}) {
        SCOPED_TRACE(driver);
        const auto reference_print = testing_support::print_to_prn(pc.dir(), "/NREF.PNG /WR2 /WB1.5" + driver);
        const auto printed = testing_support::print_to_prn(pc.dir(), "/NV.WEB /WR2 /WB1.5" + driver);
        EXPECT_EQ(reference_print.answer, "00");
        EXPECT_EQ(printed.answer, "00");
        // Two empty outputs would compare equal, so the print must also be shown to hold
        // something.
        EXPECT_FALSE(printed.bytes.empty());
        EXPECT_TRUE(printed.bytes == reference_print.bytes);
    }
}

// Each EXIF orientation against ImageMagick turning dwebp's picture.
TEST_F(WebpReader, ExifOrientationTurnsThePicture) {
    ASSERT_TRUE(cwebp("PLAIN.WEB", 45, 22, false, {"-lossless"}));
    auto plain = dwebp("PLAIN.WEB");
    ASSERT_TRUE(plain && store_as_png(*plain, "PLAIN.PNG"));
    // Entry orientation - 1 is the turn that sets the picture upright: orientation 1 needs none,
    // and 6 takes entry 5, a quarter turn clockwise.
    const std::vector<std::vector<std::string>> turns = {
        {}, {"-flop"}, {"-rotate", "180"}, {"-flip"}, {"-transpose"}, {"-rotate", "90"}, {"-transverse"}, {"-rotate", "270"}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        pc.dir().write("EXIF.BIN", exif_with_orientation(orientation));
        // webpmux adds the chunk without coding the pixels again, and always starts from
        // PLAIN.WEB, so the eight files differ only in their orientation.
        ASSERT_TRUE(run({"/usr/bin/webpmux", "-set", "exif", path("EXIF.BIN").string(), path("PLAIN.WEB").string(), "-o",
                         path("O.WEB").string()}));
        std::vector<std::string> args{path("PLAIN.PNG").string()};
        args.insert(args.end(), turns[orientation - 1].begin(), turns[orientation - 1].end());
        args.push_back(path("UPRIGHT.PNG").string());
        ASSERT_TRUE(testing_support::imagemagick(args));
        auto want = testing_support::decode_over_white(path("UPRIGHT.PNG"));
        auto got = testing_support::read_picture(webp_reader(), "C:\\O.WEB");
        ASSERT_TRUE(want && got);
        EXPECT_EQ(first_difference(*got, *want), "");
        // Orientations 5 to 8 swap the sides, so the 45 by 22 picture must be announced as 22 by
        // 45. The unequal sides are what make a missing swap visible.
        EXPECT_EQ(QV_ANYID("/NO.WEB"), orientation >= 5 ? "00 WEB 0022 0045 24 001 " : "00 WEB 0045 0022 24 001 ");
    }
}

// An animation shows its first frame: img2webp's frames against their own
// lossless sources.
TEST_F(WebpReader, AnimationShowsItsFirstFrame) {
    // The shifts 0 and 20 move the edges and change the blue ramp, so the frames can be told
    // apart. F.PAM is overwritten on the second round; F0.PNG and F1.PNG both stay for the
    // comparisons below.
    for (int frame = 0; frame < 2; ++frame) {
        pc.dir().write("F.PAM", source_pam(60, 40, frame * 20));
        ASSERT_TRUE(testing_support::imagemagick(
            {path("F.PAM").string(), "PNG32:" + path("F" + std::to_string(frame) + ".PNG").string()}));
    }
    ASSERT_TRUE(run({"/usr/bin/img2webp", "-lossless", path("F0.PNG").string(), path("F1.PNG").string(), "-o",
                     path("ANIM.WEB").string()}));
    auto want = testing_support::decode_over_white(path("F0.PNG"));
    ImageHeader header{};
    auto got = testing_support::read_picture(webp_reader(), "C:\\ANIM.WEB", &header);
    ASSERT_TRUE(want && got);
    EXPECT_LE(largest_component_difference(*got, *want), 1) << first_difference(*got, *want);
    EXPECT_NE(largest_component_difference(*got, *testing_support::decode_over_white(path("F1.PNG"))), 0)
        << "not the second frame";
    EXPECT_EQ(QV_ANYID("/NANIM.WEB"), "00 WEB 0060 0040 24 001 ");

    // A first frame smaller than the canvas lies at its place, on white.
    ASSERT_TRUE(run({"/usr/bin/cwebp", "-quiet", "-lossless", path("F0.PNG").string(), "-o", path("F0.WEB").string()}));
    pc.dir().write("BIG.PAM", source_pam(90, 64, 7));
    ASSERT_TRUE(testing_support::imagemagick({path("BIG.PAM").string(), "-alpha", "off", "PNG24:" + path("BIG.PNG").string()}));
    ASSERT_TRUE(run({"/usr/bin/cwebp", "-quiet", "-lossless", path("BIG.PNG").string(), "-o", path("BIG.WEB").string()}));
    // The numbers after each frame are its duration and its x and y offset. The small frame covers
    // x 20 to 79 and y 14 to 53; the second, 90 by 64, stretches the canvas beyond it on all
    // sides, but none of its pixels may show.
    ASSERT_TRUE(run({"/usr/bin/webpmux", "-frame", path("F0.WEB").string(), "+100+20+14", "-frame",
                     path("BIG.WEB").string(), "+100+0+0", "-o", path("PLACED.WEB").string()}));
    // The reference is built without any WebP tool: a white canvas of the same size with the first
    // frame's source laid at the same offset.
    ASSERT_TRUE(testing_support::imagemagick({"-size", "90x64", "xc:white", path("F0.PNG").string(), "-geometry", "+20+14",
                                              "-composite", path("PLACED.PNG").string()}));
    auto placed = testing_support::decode_over_white(path("PLACED.PNG"));
    auto shown = testing_support::read_picture(webp_reader(), "C:\\PLACED.WEB");
    ASSERT_TRUE(placed && shown);
    EXPECT_LE(largest_component_difference(*shown, *placed), 1) << first_difference(*shown, *placed);
}

// A cut file shows the rows its data reach and answers 13, viewed or
// printed. A file of which no row decodes answers an error, never 00.
TEST_F(WebpReader, CutFilesShowWhatDecodes) {
    for (const char* option : {"-lossless", "-q"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> options{option};
        // Unlike -lossless, -q needs a value after it, or cwebp would take the next argument for
        // one.
        if (std::string(option) == "-q") options.push_back("90");
        ASSERT_TRUE(cwebp("GOOD.WEB", 200, 160, false, options));
        const std::string good = testing_support::read_file(path("GOOD.WEB"));
        auto whole = dwebp("GOOD.WEB");
        ASSERT_TRUE(whole);

        pc.dir().write("CUT.WEB", good.substr(0, good.size() / 2));
        // The size stands at the front of the file, so half the data still announces the full 200
        // by 160.
        EXPECT_EQ(QV_ANYID("/NCUT.WEB"), "00 WEB 0200 0160 24 001 ");
        ImageHeader header{};
        // The reader is driven by hand here: clear the header, probe, start, read rows, finish.
        // This shows its answer for a single row, which the commands below hide behind one code
        // for the whole job.
        header.clear_for_probe();
        ASSERT_TRUE(webp_reader().probe("C:\\CUT.WEB", header));
        ASSERT_TRUE(webp_reader().start("C:\\CUT.WEB", {}));
        std::vector<uint8_t> line(200 * 3);
        // A result of 1 means the row was delivered and 0 that the data ended before it. The
        // second call jumps straight to row 159, so the reader has to cope with rows left out in
        // between.
        EXPECT_EQ(webp_reader().read_line(0, line), 1);
        EXPECT_TRUE(std::equal(line.begin(), line.end(), whole->rgb.begin())) << "the first row is whole";
        EXPECT_EQ(webp_reader().read_line(159, line), 0) << "the last row is past the data";
        webp_reader().finish();
        // A command without an answer becomes "--", which fails the comparison instead of ending
        // the test with an exception.
        EXPECT_EQ(QV_ANY("/NCUT.WEB /M71 /PF").value_or("--").substr(0, 2), "13");
        EXPECT_EQ(QV_PRANY("/NCUT.WEB /OD0"), "13");

        // The first 12 bytes are just the RIFF header, with no picture chunk behind it; the longer
        // cuts end a little way into what follows.
        for (std::size_t length : {std::size_t{12}, std::size_t{30}, std::size_t{48}}) {
            pc.dir().write("BAD.WEB", good.substr(0, length));
            const std::string code = QV_ANY("/NBAD.WEB /M71 /PF").value_or("--").substr(0, 2);
            EXPECT_TRUE(code == "13" || code == "81") << length << ": " << code;
            EXPECT_NE(QV_PRANY("/NBAD.WEB /OD0"), "00") << length;
        }
        // Starting at 12 leaves the RIFF header whole. A 6200 byte file gives a step of 200 and so
        // 31 damaged copies, each with one flipped bit: at 12, bit 4, a mask of 16.
        for (std::size_t at = 12; at < good.size(); at += good.size() / 31) {
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
            pc.dir().write("BAD.WEB", flipped);
            // Code 00 is allowed as well, because WebP carries no checksum and a flipped bit may
            // do no more than change some colours.
            for (const std::string& code : {QV_ANY("/NBAD.WEB /M71 /PF").value_or("--").substr(0, 2),
                                            QV_PRANY("/NBAD.WEB /OD0").value_or("--")})
                EXPECT_TRUE(code == "00" || code == "13" || code == "81") << at << ": " << code;
        }
    }
}

}  // namespace
}  // namespace engine
