// What the readers say at the edges of their data: sizes the engine's words
// cannot hold are refused at the probe, data that end before the last row
// make the rows they did not complete fail, without decoding further, and a
// line too short for a row is refused untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/base/image_header.h"
#include "engine/jobs/entries.h"
#include "engine/jobs/readers.h"
#include "engine/readers/bmp.h"
#include "engine/readers/gif.h"
#include "engine/readers/jpeg.h"
#include "engine/readers/pcx.h"
#include "engine/readers/png.h"
#include "engine/readers/tga.h"
#include "engine/readers/tiff.h"
#include "tests/support/reader_limits_fixtures.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using namespace testing_support::limits;
using testing_support::run_program;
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
    std::vector<uint8_t> line(reader.line_size(header));
    std::vector<int> got;
    for (int16_t row = 0; row < rows; ++row) got.push_back(reader.read_line(row, line));
    got.push_back(reader.read_line(static_cast<int16_t>(header.height - 1), line));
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

// Row 0, just after the start, into a line of `size` bytes that held `fill`;
// the reader's answer in `answer`.
std::vector<uint8_t> first_row(const Reader& reader, const std::string& name, std::size_t size, uint8_t fill,
                               int& answer) {
    std::vector<uint8_t> line(size, fill);
    EXPECT_TRUE(reader.start(name, {}));
    answer = reader.read_line(0, line);
    reader.finish();
    return line;
}

struct ToolPicture {
    const char* what;
    const Reader& reader;
    std::vector<std::string> tool;  // writes the picture of IN.PPM to its output
};

// Every reader, its four planes among them: a line one byte shorter than the
// row the reader delivers (the bytes a line of its stated size takes from it)
// is refused and left as it was, and the row is had in a whole line after.
TEST(ReaderLimits, ALineTooShortForTheRowIsRefusedUntouched) {
    TestMachine pc;
    std::string ppm = "P6\n9 3\n255\n";
    for (int i = 0; i < 27; ++i) {
        const int colour = (i * 7) % 16;
        ppm += {static_cast<char>((colour & 1) * 255), static_cast<char>((colour >> 1 & 1) * 255),
                static_cast<char>((colour >> 2) * 85)};
    }
    const std::string in = pc.dir().write("IN.PPM", ppm).string();
    const std::vector<ToolPicture> pictures = {
        {"PCX, four planes", pcx_reader(), {"/usr/bin/ppmtopcx", "-planes", "4", in}},
        {"PCX, 8 bits", pcx_reader(), {"/usr/bin/ppmtopcx", "-8bit", in}},
        {"BMP, 4 bits", bmp_reader(), {"/usr/bin/ppmtobmp", "-bpp", "4", in}},
        {"BMP, 24 bits", bmp_reader(), {"/usr/bin/ppmtobmp", "-bpp", "24", in}},
        {"TIFF, 4 bits", tiff_reader(), {"/usr/bin/pnmtotiff", "-indexbits=4", in}},
        {"TIFF, RGB", tiff_reader(), {"/usr/bin/pnmtotiff", "-truecolor", in}},
        {"GIF", gif_reader(), {"/usr/bin/ppmtogif", in}},
        {"TGA, 24 bits", tga_reader(), {"/usr/bin/ppmtotga", "-rgb", in}},
        {"JPEG", jpeg_reader(), {"/usr/bin/cjpeg", in}},
        {"PNG", png_reader(), {"/usr/bin/pnmtopng", in}},
    };
    for (const ToolPicture& p : pictures) {
        SCOPED_TRACE(p.what);
        const testing_support::RunResult run = run_program(p.tool);
        ASSERT_EQ(run.status, 0) << run.err;
        pc.dir().write("PIC", run.out);
        ImageHeader header{};
        header.clear_for_probe();
        ASSERT_TRUE(p.reader.probe("PIC", header));
        const std::size_t size = p.reader.line_size(header);
        int answer = 0;
        const std::vector<uint8_t> low = first_row(p.reader, "PIC", size, 0x00, answer);
        ASSERT_EQ(answer, 1);
        const std::vector<uint8_t> high = first_row(p.reader, "PIC", size, 0xFF, answer);
        ASSERT_EQ(answer, 1);
        // The row ends after the last byte that both reads wrote.
        std::size_t delivered = size;
        while (delivered > 0 && low[delivered - 1] != high[delivered - 1]) --delivered;
        ASSERT_GT(delivered, 0u);

        std::vector<uint8_t> line(size, 0xAA);
        ASSERT_TRUE(p.reader.start("PIC", {}));
        EXPECT_EQ(p.reader.read_line(0, std::span(line).first(delivered - 1)), 0);
        EXPECT_EQ(line, std::vector<uint8_t>(size, 0xAA));
        EXPECT_EQ(p.reader.read_line(0, line), 1);
        EXPECT_TRUE(std::equal(low.begin(), low.begin() + std::ptrdiff_t(delivered), line.begin()));
        p.reader.finish();
    }
}

}  // namespace
}  // namespace engine
