// BMP files with the newer and the OS/2 information headers, made by
// ImageMagick, against ImageMagick's own decode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "engine/readers/bmp.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::first_difference;
using testing_support::largest_component_difference;
using testing_support::RgbPicture;

// Red rises from 0 to 255 across the width, green does so down the height, and blue steps by 13
// and 7 and wraps at 256. The divisor is at least 1, so a picture one pixel wide or high does not
// divide by zero.
std::string source_ppm(int width, int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            ppm += static_cast<char>((x * 255) / std::max(width - 1, 1));
            ppm += static_cast<char>((y * 255) / std::max(height - 1, 1));
            ppm += static_cast<char>((x * 13 + y * 7) % 256);
        }
    return ppm;
}

// Reads four bytes stored lowest first, starting from the highest: 7C 00 00 00 gives 124. Without
// the cast to uint8_t a byte above 7F would be sign-extended where char is signed and spoil the
// upper bits. The caller sees to it that at + 3 lies inside the string.
uint32_t word_at(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// The inverse of word_at, so that a header field can be read, shifted and written back.
std::string word(uint32_t v) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// A 124-byte-header file turned into a 108-byte one: the rendering intent and
// profile fields of the fifth version left out.
std::string as_version4(const std::string& bmp) {
    // Bytes 18 to 121 are the rest of a 108-byte header, and 122 to 137 are the 16 bytes dropped.
    // The file size at byte 2 and the data offset at byte 10 shrink by the same 16: an offset of
    // 138 becomes 122.
    return bmp.substr(0, 2) + word(word_at(bmp, 2) - 16) + bmp.substr(6, 4) + word(word_at(bmp, 10) - 16) + word(108) + bmp.substr(18, 104) + bmp.substr(138);
}

// A 40-byte-header file turned into an OS/2 2.x one: 24 more header bytes.
std::string as_os2_version2(const std::string& bmp) {
    // Needs a 40-byte header, which ends at byte 54: the zeros go in there, and the colour table
    // or pixels follow them. A data offset of 54 becomes 78, that is 14 + 64.
    std::string out = bmp.substr(0, 10) + word(word_at(bmp, 10) + 24) + word(64) + bmp.substr(18, 36) +
                      std::string(24, '\0') + bmp.substr(54);
    return out;
}

class BmpHeaders : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early, so a read still open is closed before the
    // blocks are counted.
    void TearDown() override {
        bmp_reader().finish();
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept";
    }
    std::filesystem::path path(const std::string& name) const { return pc.dir().path() / name; }

    testing_support::TestMachine pc;
    // Declared after pc, so blocks taken while the machine is set up are already in the count.
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
};

TEST_F(BmpHeaders, RowsEqualImageMagicks) {
    struct Case {
        const char* kind;
        std::vector<std::string> options;  // the last one names the format
        // Compared with what ImageMagick wrote, before any rewriting; that is why the cases turned
        // into version 4 still say 124.
        uint32_t header_size;
        int bits;
        int tolerance = 0;  // 5- and 6-bit levels widened differently
        bool to_version4 = false;
    };
    const std::vector<Case> cases = {
        {"version 5, 24 bits", {"-type", "TrueColor", "BMP:"}, 124, 24},
        {"version 5, 8 bits", {"-type", "Palette", "BMP:"}, 124, 8},
        {"version 4, 1 bit", {"-monochrome", "BMP:"}, 108, 1},
        {"version 4, 24 bits", {"-type", "TrueColor", "BMP:"}, 124, 24, 0, true},
        {"version 4, 8 bits", {"-type", "Palette", "BMP:"}, 124, 8, 0, true},
        {"version 4, bit fields 5-6-5", {"-define", "bmp:subtype=RGB565", "BMP:"}, 124, 16, 4, true},
        {"bit fields 5-6-5", {"-define", "bmp:subtype=RGB565", "BMP:"}, 124, 16, 4},
        {"bit fields 5-5-5", {"-define", "bmp:subtype=RGB555", "BMP:"}, 124, 16, 4},
        {"bit fields 8-8-8-8, opaque alpha", {"-alpha", "set", "-define", "bmp:subtype=ARGB8888", "BMP:"}, 124, 32},
        {"OS/2 1.x, 24 bits", {"-type", "TrueColor", "BMP2:"}, 12, 24},
        {"OS/2 1.x, 8 bits", {"-type", "Palette", "BMP2:"}, 12, 8},
    };
    pc.dir().write("SOURCE.PPM", source_ppm(37, 11));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> args{path("SOURCE.PPM").string()};
        args.insert(args.end(), c.options.begin(), c.options.end() - 1);
        // The format prefix and the path must form one argument, such as BMP2: followed by the
        // path, so the last option is held back above and joined here.
        args.push_back(c.options.back() + path("X.BMP").string());
        ASSERT_TRUE(testing_support::imagemagick(args));
        const std::string bytes = testing_support::read_file(path("X.BMP"));
        ASSERT_EQ(word_at(bytes, 14), c.header_size);
        // Has to come before the rewriting below, which replaces the same X.BMP. The rewritten
        // file is thus judged by the decode of the file it was made from.
        auto want = testing_support::decode_with_imagemagick(path("X.BMP"));
        ASSERT_TRUE(want);
        if (c.to_version4) pc.dir().write("X.BMP", as_version4(bytes));
        ImageHeader header{};
        auto got = testing_support::read_picture(bmp_reader(), "C:\\X.BMP", &header);
        ASSERT_TRUE(got);
        EXPECT_EQ(header.bits_per_pixel, c.bits);
        EXPECT_LE(largest_component_difference(*got, *want), c.tolerance) << first_difference(*got, *want);
    }
}

TEST_F(BmpHeaders, OsTwoVersionTwoHeader) {
    pc.dir().write("SOURCE.PPM", source_ppm(29, 7));
    for (const char* type : {"TrueColor", "Palette"}) {
        SCOPED_TRACE(type);
        // BMP3 gives the 40-byte header that as_os2_version2 relies on.
        ASSERT_TRUE(testing_support::imagemagick({path("SOURCE.PPM").string(), "-type", type, "BMP3:" + path("W.BMP").string()}));
        auto want = testing_support::decode_with_imagemagick(path("W.BMP"));
        ASSERT_TRUE(want);
        pc.dir().write("O.BMP", as_os2_version2(testing_support::read_file(path("W.BMP"))));
        auto got = testing_support::read_picture(bmp_reader(), "C:\\O.BMP");
        ASSERT_TRUE(got);
        EXPECT_EQ(first_difference(*got, *want), "");
    }
    // Sees the O.BMP of the last pass, the palette one, hence depth 08.
    EXPECT_EQ(QV_ANYID("/NO.BMP"), "00 BMP 0029 0007 08 001 ");
}

}  // namespace
}  // namespace engine
