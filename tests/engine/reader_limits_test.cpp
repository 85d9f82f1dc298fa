// What the readers say at the edges of their data: sizes the engine's words
// cannot hold are refused at the probe, and data that end before the last
// row make the rows they did not complete fail, without decoding further.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/image_header.h"
#include "engine/core/entries.h"
#include "engine/core/readers.h"
#include "engine/readers/bmp.h"
#include "engine/readers/gif.h"
#include "engine/readers/pcx.h"
#include "engine/readers/tga.h"
#include "tests/support/reader_limits_fixtures.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using namespace testing_support::limits;
using testing_support::TestMachine;

struct SizeCase {
    const char* what;
    const char* name;
    std::string bytes;
};

// Every reader refuses a picture without rows or columns, or with more than
// 32767 of them; no other reader takes the file instead, so every entry
// answers 13.
TEST(ReaderLimits, SizesBeyondTheHeadersWordsAreRefusedAtTheProbe) {
    const SizeCase cases[] = {
        {"GIF 60000 wide", "A.GIF", gif_claiming(60000, 10, "")},
        {"GIF 65535 x 65535", "B.GIF", gif_claiming(65535, 65535, "")},
        {"GIF 0 high", "C.GIF", gif_claiming(10, 0, "")},
        {"GIF 0 wide", "D.GIF", gif_claiming(0, 10, "")},
        {"PCX 40000 wide", "E.PCX", pcx_claiming(40000, 10, 5000, "")},
        {"BMP 40000 wide", "F.BMP", bmp_claiming(40000, 10)},
        {"BMP 0 high", "G.BMP", bmp_claiming(10, 0)},
        {"TGA 0 high", "H.TGA", tga_claiming(10, 0)},
        {"TGA 40000 wide", "I.TGA", tga_claiming(40000, 10)},
        {"TIFF 40000 wide", "J.TIF", tiff_claiming(40000, 10)},
        {"TIFF 0 wide", "K.TIF", tiff_claiming(0, 10)},
    };
    TestMachine pc;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        pc.dir().write(c.name, c.bytes);
        const std::string name = std::string("/N") + c.name;
        EXPECT_EQ(QV_ANYID(name), "13");
        EXPECT_EQ(QV_ANY(name + " /M19"), "13");
        EXPECT_EQ(QV_PRANY(name + " /PROUT.PRN"), "13");
    }
}

// A reader's answers for rows 0 to rows - 1, then for the picture's last row.
std::vector<int> answers(const Reader& reader, const std::string& name, int rows) {
    ImageHeader header{};
    header.clear_for_probe();
    EXPECT_TRUE(reader.probe(name, header));
    EXPECT_TRUE(reader.start(name, {}));
    std::vector<uint8_t> line(line_size(header));
    std::vector<int> got;
    for (int16_t row = 0; row < rows; ++row) got.push_back(reader.read_line(row, line.data()));
    got.push_back(reader.read_line(static_cast<int16_t>(header.height - 1), line.data()));
    reader.finish();
    return got;
}

// Pictures whose data end inside a row: the rows before it are read, that
// row and every later one fail (the last row of the picture included), and a
// picture whose data end with its last row reads whole.
TEST(ReaderLimits, RowsAfterTheDataFail) {
    TestMachine pc;
    // 16 x 10 at a byte a pixel: two whole rows of literal bytes, then a part of the third.
    pc.dir().write("SHORT.PCX", pcx_claiming(16, 10, 16, std::string(40, '\x21'), 8));
    EXPECT_EQ(answers(pcx_reader(), "SHORT.PCX", 4), (std::vector<int>{1, 1, 0, 0, 0}));
    // The same rows and no more: the last row is whole.
    pc.dir().write("EXACT.PCX", pcx_claiming(16, 2, 16, std::string(32, '\x21'), 8));
    EXPECT_EQ(answers(pcx_reader(), "EXACT.PCX", 2), (std::vector<int>{1, 1, 1}));

    // An 8 x 10 GIF whose code stream (code size 2, clear code first, then
    // literal 1s, no end code) holds 16 pixels and then ends.
    pc.dir().write("SHORT.GIF", gif_claiming(8, 10, literal_codes(16)));
    EXPECT_EQ(answers(gif_reader(), "SHORT.GIF", 4), (std::vector<int>{1, 1, 0, 0, 0}));
    pc.dir().write("EXACT.GIF", gif_claiming(8, 2, literal_codes(16)));
    EXPECT_EQ(answers(gif_reader(), "EXACT.GIF", 2), (std::vector<int>{1, 1, 1}));

    // 24-bit BMP and TGA rows of 4 pixels, 12 bytes: one and a half stored rows.
    pc.dir().write("SHORT.BMP", bmp_claiming(4, 10) + std::string(18, '\x40'));
    EXPECT_EQ(answers(bmp_reader(), "SHORT.BMP", 3), (std::vector<int>{1, 0, 0, 0}));
    pc.dir().write("SHORT.TGA", tga_claiming(4, 10) + std::string(18, '\x40'));
    EXPECT_EQ(answers(tga_reader(), "SHORT.TGA", 3), (std::vector<int>{1, 0, 0, 0}));
}

}  // namespace
}  // namespace engine
