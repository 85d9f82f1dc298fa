// HEIC pictures made by heif-enc (HEVC) and AVIF pictures made by avifenc
// (AV1), against heif-convert and avifdec. heif-convert decodes through the
// same library and agrees pixel for pixel; avifdec turns YUV into RGB its own
// way: unsubsampled (4:4:4) pictures agree within 2 levels of a component,
// and subsampled ones, whose colour it interpolates where libheif repeats
// it, are compared with heif-convert only. Rotation and mirroring against
// ImageMagick turning the unturned picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "engine/readers/heif.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::first_difference;
using testing_support::largest_component_difference;
using testing_support::RgbPicture;

constexpr int avifdec_tolerance = 2;

std::string source_pam(int width, int height) {
    std::string pam = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = (x / 9 + y / 7) % 3 == 0;
            pam += static_cast<char>(edge ? 230 : (x * 255) / std::max(width - 1, 1));
            pam += static_cast<char>((y * 255) / std::max(height - 1, 1));
            pam += static_cast<char>((x * 7 + y * 3) % 256);
            pam += static_cast<char>(x < width / 5 ? 0 : x > width * 4 / 5 ? 255 : (y * 40 + x * 3) % 256);
        }
    return pam;
}

class HeifReader : public ::testing::Test {
protected:
    void TearDown() override {
        heic_reader().finish();
        avif_reader().finish();
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept";
    }

    std::filesystem::path path(const std::string& name) const { return pc.dir().path() / name; }
    bool run(const std::vector<std::string>& argv) { return testing_support::run_program(argv).status == 0; }

    // SOURCE.PNG of the size, transparent or not.
    bool source(int width, int height, bool alpha) {
        pc.dir().write("SOURCE.PAM", source_pam(width, height));
        return testing_support::imagemagick({path("SOURCE.PAM").string(), "-alpha", alpha ? "on" : "off",
                                             (alpha ? "PNG32:" : "PNG24:") + path("SOURCE.PNG").string()});
    }
    bool heif_enc(const std::string& name, std::vector<std::string> options = {}) {
        std::vector<std::string> argv{"/usr/bin/heif-enc", "-q", "80"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {path("SOURCE.PNG").string(), "-o", path(name).string()});
        return run(argv);
    }
    bool avifenc(const std::string& name, std::vector<std::string> options = {}) {
        std::vector<std::string> argv{"/usr/bin/avifenc", "-s", "8"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {path("SOURCE.PNG").string(), path(name).string()});
        return run(argv);
    }
    // The decoder's picture (heif-convert or avifdec), laid over white.
    std::optional<RgbPicture> decoded(const std::string& tool, const std::string& name) {
        std::filesystem::remove(path("ORACLE.PNG"));
        if (!run({tool, path(name).string(), path("ORACLE.PNG").string()})) return std::nullopt;
        return testing_support::decode_over_white(path("ORACLE.PNG"));
    }
    std::optional<RgbPicture> read(const Reader& reader, const std::string& name, ImageHeader* header = nullptr) {
        return testing_support::read_picture(reader, "C:\\" + name, header);
    }

    testing_support::TestMachine pc;
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
};

TEST_F(HeifReader, HeicRowsEqualHeifConverts) {
    struct Case {
        const char* kind;
        int width, height;
        bool alpha;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"4:2:0", 83, 29, false, {}},
        {"4:4:4", 64, 48, false, {"-p", "chroma=444"}},
        {"with alpha", 64, 40, true, {}},
        {"odd size", 101, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(source(c.width, c.height, c.alpha) && heif_enc("X.HEI", c.options));
        auto want = decoded("/usr/bin/heif-convert", "X.HEI");
        ImageHeader header{};
        auto got = read(heic_reader(), "X.HEI", &header);
        ASSERT_TRUE(want && got);
        EXPECT_EQ(header.format_code, format_heic);
        // ImageMagick's own rounding when it lays transparent pixels over white.
        EXPECT_LE(largest_component_difference(*got, *want), c.alpha ? 1 : 0) << first_difference(*got, *want);
    }
}

TEST_F(HeifReader, AvifRowsEqualTheReferenceDecoders) {
    for (bool alpha : {false, true}) {
        for (const char* yuv : {"420", "444"}) {
            SCOPED_TRACE(std::string(yuv) + (alpha ? " with alpha" : ""));
            ASSERT_TRUE(source(77, 31, alpha) && avifenc("X.AVI", {"-y", yuv}));
            const bool subsampled = std::string(yuv) == "420";
            auto want = decoded(subsampled ? "/usr/bin/heif-convert" : "/usr/bin/avifdec", "X.AVI");
            ImageHeader header{};
            auto got = read(avif_reader(), "X.AVI", &header);
            ASSERT_TRUE(want && got);
            EXPECT_EQ(header.format_code, format_avif);
            const int tolerance = subsampled ? (alpha ? 1 : 0) : avifdec_tolerance;
            EXPECT_LE(largest_component_difference(*got, *want), tolerance) << first_difference(*got, *want);
        }
    }
}

// AVIF pictures of every form the AV1 decoder meets, each the picture
// libheif's own decoder and conversion give (heif-convert): the chroma
// layouts, grey, the matrices turned into RGB here and one left to libheif
// (limited range), a grid of tiles, and turned and mirrored ones.
TEST_F(HeifReader, AvifFormsEqualHeifConverts) {
    struct Case {
        const char* kind;
        int width, height;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"4:4:4", 77, 31, {"-y", "444"}},
        {"4:2:2", 77, 31, {"-y", "422"}},
        {"grey", 77, 31, {"-y", "400"}},
        {"BT.709", 77, 31, {"--cicp", "1/13/1"}},
        {"BT.2020", 77, 31, {"-y", "444", "--cicp", "9/13/9"}},
        {"limited range", 77, 31, {"-r", "limited"}},
        {"grid of 2 x 2", 160, 128, {"-g", "2x2"}},
        {"a quarter turned", 45, 22, {"--irot", "1"}},
        {"mirrored", 45, 22, {"-y", "444", "--imir", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(source(c.width, c.height, false) && avifenc("F.AVI", c.options));
        auto want = decoded("/usr/bin/heif-convert", "F.AVI");
        auto got = read(avif_reader(), "F.AVI");
        ASSERT_TRUE(want && got);
        EXPECT_EQ(first_difference(*got, *want), "");
    }
}

// Ten-bit pictures (phones write them) are shown at eight bits: against
// avifdec's 8-bit output.
TEST_F(HeifReader, TenBitPicturesAreShownAtEightBits) {
    ASSERT_TRUE(source(77, 31, false) && avifenc("D10.AVI", {"-d", "10", "-y", "444"}));
    ASSERT_TRUE(run({"/usr/bin/avifdec", "-d", "8", path("D10.AVI").string(), path("ORACLE.PNG").string()}));
    auto want = testing_support::decode_over_white(path("ORACLE.PNG"));
    auto got = read(avif_reader(), "D10.AVI");
    ASSERT_TRUE(want && got);
    EXPECT_LE(largest_component_difference(*got, *want), avifdec_tolerance) << first_difference(*got, *want);
}

// The rotation (irot) and mirroring (imir) of the file turn the picture:
// against ImageMagick turning the unturned picture (the same coded data).
TEST_F(HeifReader, RotationAndMirroringAreApplied) {
    struct Case {
        std::vector<std::string> avifenc;
        std::vector<std::string> imagemagick;
    };
    const std::vector<Case> cases = {
        {{"--irot", "1"}, {"-rotate", "270"}},  // a quarter anticlockwise
        {{"--irot", "2"}, {"-rotate", "180"}},
        {{"--irot", "3"}, {"-rotate", "90"}},
        {{"--imir", "0"}, {"-flip"}},  // top to bottom
        {{"--imir", "1"}, {"-flop"}},  // left to right
    };
    ASSERT_TRUE(source(45, 22, false) && avifenc("PLAIN.AVI", {"-l"}));
    auto plain = read(avif_reader(), "PLAIN.AVI");
    ASSERT_TRUE(plain);
    pc.dir().write("PLAIN.PPM", "P6\n45 22\n255\n" + std::string(plain->rgb.begin(), plain->rgb.end()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.avifenc[0] + " " + c.avifenc[1]);
        std::vector<std::string> options{"-l"};
        options.insert(options.end(), c.avifenc.begin(), c.avifenc.end());
        ASSERT_TRUE(avifenc("T.AVI", options));
        std::vector<std::string> args{path("PLAIN.PPM").string()};
        args.insert(args.end(), c.imagemagick.begin(), c.imagemagick.end());
        args.push_back(path("UPRIGHT.PPM").string());
        ASSERT_TRUE(testing_support::imagemagick(args));
        auto want = testing_support::parse_netpbm(testing_support::read_file(path("UPRIGHT.PPM")));
        auto got = read(avif_reader(), "T.AVI");
        ASSERT_TRUE(want && got);
        EXPECT_EQ(first_difference(*got, *want), "");
        const bool sideways = c.avifenc[0] == "--irot" && c.avifenc[1] != "2";
        EXPECT_EQ(QV_ANYID("/NT.AVI"), sideways ? "00 AVI 0022 0045 24 001 " : "00 AVI 0045 0022 24 001 ");
    }
}

// Identified by their brands whatever the name says; shown one pixel a pixel
// in a 24-bit mode the screen holds the reference decode, in a 256-colour
// mode what the same picture stored as a PNG gives; printed likewise.
TEST_F(HeifReader, IdentifiedShownAndPrinted) {
    ASSERT_TRUE(source(120, 70, false) && heif_enc("P.HEI") && avifenc("P.AVI"));
    std::filesystem::copy_file(path("P.HEI"), path("HEIC.BIN"));
    std::filesystem::copy_file(path("P.AVI"), path("AVIF.HEI"));
    const std::pair<const char*, const char*> identified[] = {{"P.HEI", "00 HEI 0120 0070 24 001 "},
                                                              {"HEIC.BIN", "00 HEI 0120 0070 24 001 "},
                                                              {"P.AVI", "00 AVI 0120 0070 24 001 "},
                                                              {"AVIF.HEI", "00 AVI 0120 0070 24 001 "}};
    for (const auto& [name, answer] : identified) EXPECT_EQ(QV_ANYID(std::string("/N") + name), answer) << name;

    auto want = read(heic_reader(), "P.HEI");
    ASSERT_TRUE(want);
    EXPECT_EQ(QV_ANY("/NP.HEI /M71 /SO /PF"), "00000000");
    EXPECT_EQ(first_difference(testing_support::screen_top_left(pc->render(), 120, 70), *want), "");
    pc.dir().write("R.PPM", "P6\n120 70\n255\n" + std::string(want->rgb.begin(), want->rgb.end()));
    ASSERT_TRUE(testing_support::imagemagick({path("R.PPM").string(), "PNG24:" + path("REF.PNG").string()}));
    ASSERT_EQ(QV_ANY("/NREF.PNG /M19 /PF"), "00000000");
    const machine::RgbImage reference = pc->render();
    EXPECT_EQ(QV_ANY("/NP.HEI /M19 /PF"), "00000000");
    const machine::RgbImage shown = pc->render();
    EXPECT_TRUE(shown.rgb == reference.rgb);
    for (const std::string driver : {" /OD0", " /OD2"}) {
        SCOPED_TRACE(driver);
        const auto reference_print = testing_support::print_to_prn(pc.dir(), "/NREF.PNG" + driver);
        const auto printed = testing_support::print_to_prn(pc.dir(), "/NP.HEI" + driver);
        EXPECT_EQ(reference_print.answer, "00");
        EXPECT_EQ(printed.answer, "00");
        EXPECT_FALSE(printed.bytes.empty());
        EXPECT_TRUE(printed.bytes == reference_print.bytes);
    }
    EXPECT_EQ(QV_PRANY("/NP.AVI /OD2"), "00");
}

// A picture whose decoded form would take more than the library may hold
// (its size box says 20000 x 20000) is identified, and answers 80 when it is
// shown or printed.
TEST_F(HeifReader, PictureBeyondMemoryAnswers80) {
    ASSERT_TRUE(source(64, 48, false) && heif_enc("SMALL.HEI"));
    std::string file = testing_support::read_file(path("SMALL.HEI"));
    const std::string huge = std::string("\0\0\x4e\x20", 4);  // 20000
    std::size_t boxes = 0;  // the coded picture's and the shown picture's
    for (std::size_t at = file.find("ispe"); at != std::string::npos; at = file.find("ispe", at + 4), ++boxes)
        file.replace(at + 8, 8, huge + huge);
    ASSERT_GT(boxes, 0u);
    pc.dir().write("HUGE.HEI", file);
    EXPECT_EQ(QV_ANYID("/NHUGE.HEI"), "00 HEI 20000 20000 24 001 ");
    EXPECT_EQ(QV_ANY("/NHUGE.HEI /M71 /PF"), "80");
    EXPECT_EQ(QV_PRANY("/NHUGE.HEI /OD0"), "80");

    // The limit is the decoder memory setting: 3000 x 3000 (27 MB) is beyond 16 MB.
    file = testing_support::read_file(path("SMALL.HEI"));
    const std::string large = std::string("\0\0\x0b\xb8", 4);  // 3000
    for (std::size_t at = file.find("ispe"); at != std::string::npos; at = file.find("ispe", at + 4))
        file.replace(at + 8, 8, large + large);
    pc.dir().write("LARGE.HEI", file);
    const auto run = testing_support::run_program({PIXMATE_QV_BINARY, "ANY", "/NLARGE.HEI /M71 /PF", "PRANY",
                                                   "/NLARGE.HEI /OD0 /PRNUL"},
                                                  {{"PIXMATE_DECODER_MB", "16"}}, pc.dir().path());
    EXPECT_EQ(run.out, "80\n80\n") << run.err;
}

// A file cut before the end of its coded data decodes to nothing: it answers
// an error, never 00; damaged ones answer a code.
TEST_F(HeifReader, CutAndDamagedFilesAnswerAnError) {
    ASSERT_TRUE(source(96, 64, false) && heif_enc("GOOD.HEI") && avifenc("GOOD.AVI"));
    for (const char* name : {"GOOD.HEI", "GOOD.AVI"}) {
        SCOPED_TRACE(name);
        const std::string good = testing_support::read_file(path(name));
        const std::string cut_name = std::string("CUT") + (name + 4);
        for (std::size_t length : {std::size_t{20}, good.size() / 2, good.size() - 1}) {
            pc.dir().write(cut_name, good.substr(0, length));
            const std::string code = QV_ANY("/N" + cut_name + " /M71 /PF").value_or("--").substr(0, 2);
            EXPECT_TRUE(code == "13" || code == "81") << length << ": " << code;
            EXPECT_NE(QV_PRANY("/N" + cut_name + " /OD0"), "00") << length;
        }
        for (std::size_t at = 8; at < good.size(); at += good.size() / 29) {
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
            pc.dir().write(cut_name, flipped);
            for (const std::string& code : {QV_ANY("/N" + cut_name + " /M71 /PF").value_or("--").substr(0, 2),
                                            QV_PRANY("/N" + cut_name + " /OD0").value_or("--")})
                EXPECT_TRUE(code == "00" || code == "13" || code == "81") << at << ": " << code;
        }
    }
}

// libde265 writes what it finds wrong in a damaged HEVC set-up ("SPS error:
// ...") to stderr, which the terminal host shows: qv, shown every one-bit
// damage of the HEVC configuration box, answers codes and writes nothing.
TEST_F(HeifReader, DamagedPicturesWriteNothingToStderr) {
    ASSERT_TRUE(source(96, 64, false) && heif_enc("GOOD.HEI"));
    const std::string good = testing_support::read_file(path("GOOD.HEI"));
    const std::size_t box = good.find("hvcC");
    ASSERT_NE(box, std::string::npos);
    const std::size_t box_size = static_cast<uint8_t>(good[box - 2]) * 256u + static_cast<uint8_t>(good[box - 1]);
    std::vector<std::string> argv{PIXMATE_QV_BINARY};
    for (std::size_t at = box + 4; at < box - 4 + box_size && at < good.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = good;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
            const std::string name = "D" + std::to_string(argv.size() / 2) + ".HEI";
            pc.dir().write(name, damaged);
            argv.insert(argv.end(), {"ANY", "/N" + name + " /M71 /PF"});
        }
    const auto run = testing_support::run_program(argv, {}, pc.dir().path());
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("81\n"), std::string::npos) << "no damage was found";
}

}  // namespace
}  // namespace engine
