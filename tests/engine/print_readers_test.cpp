// QV_PRANY with pictures from every reader, as other tools write them: the
// row buffers hold what each reader delivers, a row asked for again prints
// the same, and a picture whose data end early still ends its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/jobs/entries.h"
#include "tests/support/reader_limits_fixtures.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::RgbPicture;
using testing_support::run_program;
using testing_support::TestMachine;

// Sixteen colours a 4-bit picture can hold.
constexpr std::array<std::array<uint8_t, 3>, 16> colours{{
    {0, 0, 0},     {255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {0, 255, 255},
    {255, 0, 255}, {255, 255, 255}, {128, 0, 0},   {0, 128, 0},     {0, 0, 128},     {128, 128, 0},
    {0, 128, 128}, {128, 0, 128}, {192, 192, 192}, {64, 64, 64},
}};

// A picture of the sixteen colours in a pattern that differs in every row and column.
RgbPicture sixteen_colour_picture(int width, int height) {
    RgbPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = colours[static_cast<std::size_t>((x * 3 + y * 5 + x / 4) % 16)];
            picture.rgb.insert(picture.rgb.end(), c.begin(), c.end());
        }
    return picture;
}

std::string ppm_bytes(const RgbPicture& picture) {
    std::string ppm = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    ppm.append(picture.rgb.begin(), picture.rgb.end());
    return ppm;
}

// Runs a netpbm tool on `input` and writes what it prints as C:\<name>.
void netpbm(TestMachine& pc, const std::vector<std::string>& tool, const std::string& input, const std::string& name) {
    std::vector<std::string> argv = tool;
    argv.push_back((pc.dir().path() / input).string());
    const testing_support::RunResult run = run_program(argv);
    ASSERT_EQ(run.status, 0) << tool[0] << ": " << run.err;
    pc.dir().write(name, run.out);
}

// The samples of a colour PostScript job at the picture's own resolution,
// top row first: after "colorimage", three lines of hexadecimal (red, green,
// blue) a row.
RgbPicture postscript_samples(const std::string& printed) {
    RgbPicture picture;
    const std::size_t rlen = printed.find("/rlen ");
    const std::size_t image = printed.find("colorimage\r\n");
    if (rlen == std::string::npos || image == std::string::npos) return picture;
    picture.width = std::stoi(printed.substr(rlen + 6));
    const std::size_t matrix = printed.find(" 8 [");
    const bool bottom_up = printed.substr(matrix, printed.find(']', matrix) - matrix).find(" -") == std::string::npos;
    std::size_t at = image + 12;
    auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    const auto line_length = static_cast<std::size_t>(picture.width) * 2;
    while (printed.compare(at, 8, "grestore") != 0 && at + 3 * (line_length + 2) <= printed.size()) {
        std::vector<uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
        for (std::size_t channel = 0; channel < 3; ++channel, at += line_length + 2)
            for (std::size_t x = 0; x < static_cast<std::size_t>(picture.width); ++x)
                row[x * 3 + channel] = static_cast<uint8_t>(hex(printed[at + 2 * x]) * 16 + hex(printed[at + 2 * x + 1]));
        // Rows stored bottom first (the image matrix does not turn them) are put top first.
        picture.rgb.insert(bottom_up ? picture.rgb.begin() : picture.rgb.end(), row.begin(), row.end());
        ++picture.height;
    }
    return picture;
}

// ---- 4-bit rows: four planes of the header's plane line ----

void put_word(std::string& bytes, std::size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A four-plane PCX whose plane lines are `plane_line` bytes however narrow the
// picture; its pixels are `picture`'s, its header palette the sixteen colours.
std::string wide_line_pcx(const RgbPicture& picture, int plane_line) {
    std::string bytes(128, '\0');
    bytes[0] = 10;  // manufacturer
    bytes[1] = 5;   // version
    bytes[2] = 1;   // run-length coding
    bytes[3] = 1;   // bits per plane
    put_word(bytes, 8, picture.width - 1);
    put_word(bytes, 10, picture.height - 1);
    put_word(bytes, 12, 75);
    put_word(bytes, 14, 75);
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) bytes[16 + i * 3 + c] = static_cast<char>(colours[i][c]);
    bytes[65] = 4;
    put_word(bytes, 66, plane_line);
    for (int y = 0; y < picture.height; ++y)
        for (int plane = 0; plane < 4; ++plane)
            for (int byte = 0; byte < plane_line; ++byte) {
                uint8_t value = 0;
                for (int bit = 0; bit < 8 && byte * 8 + bit < picture.width; ++bit) {
                    const uint8_t* rgb = &picture.rgb[static_cast<std::size_t>(y * picture.width + byte * 8 + bit) * 3];
                    std::size_t index = 0;
                    while (colours[index] != std::array<uint8_t, 3>{rgb[0], rgb[1], rgb[2]}) ++index;
                    if (index & (1u << plane)) value |= static_cast<uint8_t>(0x80 >> bit);
                }
                bytes += static_cast<char>(0xC1);  // a run of one: every value may be stored so
                bytes += static_cast<char>(value);
            }
    return bytes;
}

struct Planar {
    std::string name;
    int width;
};

// 1- and 2-pixel-wide 4-bit pictures from netpbm, and a PCX whose plane lines
// are far longer than its width: every driver prints them, and the colour
// PostScript samples are the picture's own pixels.
TEST(PrintReaders, FourBitPicturesOfAnyPlaneLinePrintTheirPixels) {
    TestMachine pc;
    std::vector<Planar> pictures;
    for (int width : {1, 2, 9}) {
        const RgbPicture picture = sixteen_colour_picture(width, 6);
        const std::string ppm = "p" + std::to_string(width) + ".ppm";
        pc.dir().write(ppm, ppm_bytes(picture));
        const std::string w = std::to_string(width);
        for (const std::string& name : {"P" + w + ".PCX", "B" + w + ".BMP", "T" + w + ".TIF"}) pictures.push_back({name, width});
        netpbm(pc, {"/usr/bin/ppmtopcx", "-planes", "4"}, ppm, "P" + w + ".PCX");
        netpbm(pc, {"/usr/bin/ppmtobmp", "-bpp", "4"}, ppm, "B" + w + ".BMP");
        netpbm(pc, {"/usr/bin/pnmtotiff", "-indexbits=4"}, ppm, "T" + w + ".TIF");
    }
    pc.dir().write("WIDE.PCX", wide_line_pcx(sixteen_colour_picture(3, 6), 100));
    pictures.push_back({"WIDE.PCX", 3});

    for (const Planar& p : pictures) {
        SCOPED_TRACE(p.name);
        for (int driver = 0; driver <= 5; ++driver)
            EXPECT_EQ(QV_PRANY("/N" + p.name + " /OD" + std::to_string(driver) + " /WR1 /WB1 /PRD.OUT"), "00") << driver;
        ASSERT_EQ(QV_PRANY("/N" + p.name + " /OD1 /PRP.PS"), "00");
        const RgbPicture printed = postscript_samples(pc.dir().read("P.PS"));
        EXPECT_EQ(testing_support::first_difference(printed, sixteen_colour_picture(p.width, 6)), "");
    }
}

// ---- A row asked for again ----

// A 16-colour PCX by netpbm and the same picture as a top-down 4-bit TIFF
// print the same bytes with every driver, size to size, enlarged (each row
// asked for several times running) and reduced.
TEST(PrintReaders, SixteenColourPcxPrintsAsTheSameTiffAtEveryScale) {
    TestMachine pc;
    pc.dir().write("s.ppm", ppm_bytes(sixteen_colour_picture(37, 23)));
    netpbm(pc, {"/usr/bin/ppmtopcx", "-planes", "4"}, "s.ppm", "S.PCX");
    netpbm(pc, {"/usr/bin/pnmtotiff", "-indexbits=4"}, "s.ppm", "S.TIF");
    const char* scales[] = {"/SO", "/SS /WR2 /WB1.5 /DPI150", "/SS /WR0.1 /WB0.1 /DPI150"};
    for (int driver = 0; driver <= 5; ++driver)
        for (const char* scale : scales) {
            const std::string switches = " /AL0 /AT0 /OD" + std::to_string(driver) + " " + scale;
            SCOPED_TRACE(switches);
            ASSERT_EQ(QV_PRANY("/NS.PCX /PRPCX.OUT" + switches), "00");
            ASSERT_EQ(QV_PRANY("/NS.TIF /PRTIF.OUT" + switches), "00");
            const std::string from_pcx = pc.dir().read("PCX.OUT");
            EXPECT_GT(from_pcx.size(), 100u);
            EXPECT_TRUE(from_pcx == pc.dir().read("TIF.OUT"));
        }
}

// ---- One row, one column ----

// A picture one pixel high or wide is printed and shown whole under /V, and
// its crop of that one row or column is accepted; a one-row crop of a taller
// picture is still corrected.
TEST(PrintReaders, OneRowAndOneColumnPicturesAreNoCorrections) {
    TestMachine pc;
    struct Case {
        int width, height;
        const char* crop;
        const char* print_answer;
        const char* view_answer;
    };
    const Case cases[] = {
        {7, 1, "", "00", "00"},       {1, 7, "", "00", "00"},          {1, 1, "", "00", "00"},
        {7, 1, "/IT0 /IB0", "00", "00"}, {1, 7, "/IL0 /IR0", "00", "00"}, {7, 2, "/IT0 /IB0", "08", "08"},
        {2, 7, "/IL1 /IR1", "07", "07"},
    };
    for (const Case& c : cases) {
        const std::string name = "W" + std::to_string(c.width) + "H" + std::to_string(c.height) + ".GIF";
        SCOPED_TRACE(name + " " + c.crop);
        pc.dir().write("one.ppm", ppm_bytes(sixteen_colour_picture(c.width, c.height)));
        ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "one.ppm").string(), (pc.dir().path() / name).string()}));
        EXPECT_EQ(QV_PRANY("/N" + name + " /V /OD2 /PRP.PS " + c.crop), c.print_answer);
        EXPECT_EQ(QV_ANY("/N" + name + " /V /M19 " + c.crop).value_or("").substr(0, 2), c.view_answer);
    }
}

// ---- Data that end before the last row ----

// What each printer language sends last when a page ends (with its page eject).
struct Language {
    const char* switches;
    std::string closing;
};
const Language languages[] = {
    {"/OD0", std::string("\x0C\x1B&a0P\x1B*rB\x1B&f1S\x1B&a0C\x1B&a0R")},
    {"/OD3", std::string("\x1B*rB\x0C")},
    {"/OD2", std::string("grestore\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n")},
    {"/OD1", std::string("grestore\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n")},
};

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A 1 KB PCX claiming 20000 x 20000 pixels and an 800-byte GIF claiming
// 10000 x 10000: each job answers 13 and the page ends. The PCL languages
// send little; a PostScript image, finished with blank rows, has no more
// samples than the letter page has dots (2550 x 3300 at 300 dpi).
TEST(PrintReaders, ShortDataClaimingHugePicturesEndThePageWithThirteen) {
    using namespace testing_support::limits;
    TestMachine pc;
    pc.dir().write("HUGE.PCX", pcx_claiming(20000, 20000, 2500, noise(900)));
    pc.dir().write("HUGE.GIF", gif_claiming(10000, 10000, noise(760)));
    for (const char* name : {"HUGE.PCX", "HUGE.GIF"})
        for (const Language& language : languages) {
            SCOPED_TRACE(std::string(name) + " " + language.switches);
            EXPECT_EQ(QV_PRANY(std::string("/N") + name + " " + language.switches + " /PRJOB.OUT"), "13");
            const std::string printed = pc.dir().read("JOB.OUT");
            if (language.closing[0] != 'g') {
                EXPECT_LT(printed.size(), 200000u);
            } else {
                const std::size_t lines_a_row = std::string(language.switches) == "/OD1" ? 3 : 1;
                const std::size_t image = printed.find("image\r\n");
                ASSERT_NE(image, std::string::npos);
                const std::size_t hex_lines = static_cast<std::size_t>(
                    std::count(printed.begin() + static_cast<std::ptrdiff_t>(image), printed.end(), '\n')) - 5;  // less the lines from image to %%EOF
                std::istringstream size(printed.substr(printed.rfind('\n', printed.find(" 8 [")) + 1));
                std::size_t w = 0, h = 0;
                size >> w >> h;
                EXPECT_LE(w, 2550u);
                EXPECT_LE(h, 3300u);
                EXPECT_EQ(hex_lines, h * lines_a_row) << "every row announced is sent";
                EXPECT_LE(printed.size(), 1000 + hex_lines * (2 * w + 2));
            }
            EXPECT_TRUE(ends_with(printed, language.closing)) << printed.substr(printed.size() - std::min<std::size_t>(printed.size(), 40));
        }
}

// A grey TIFF 16 x 8 in four strips of two rows whose third strip lies past
// the end of the file: rows 4 and 5 cannot be read.
std::string damaged_strip_tiff() {
    using testing_support::limits::put_le;
    constexpr uint32_t width = 16, height = 8, rows_per_strip = 2, strips = 4;
    constexpr uint32_t strip_bytes = width * rows_per_strip;
    const uint32_t entries[][4] = {
        {256, 4, 1, width},         {257, 4, 1, height}, {258, 3, 1, 8},
        {259, 3, 1, 1},             {262, 3, 1, 1},      {273, 4, strips, 0},
        {278, 4, 1, rows_per_strip}, {279, 4, strips, 0},
    };
    constexpr uint32_t count = 8;
    const uint32_t offsets_at = 8 + 2 + count * 12 + 4;
    const uint32_t counts_at = offsets_at + 4 * strips;
    const uint32_t pixels_at = counts_at + 4 * strips;
    std::string bytes = "II";
    put_le(bytes, 42, 2);
    put_le(bytes, 8, 4);
    put_le(bytes, count, 2);
    for (const auto& e : entries) {
        put_le(bytes, e[0], 2);
        put_le(bytes, e[1], 2);
        put_le(bytes, e[2], 4);
        put_le(bytes, e[0] == 273 ? offsets_at : e[0] == 279 ? counts_at : e[3], 4);
    }
    put_le(bytes, 0, 4);
    for (uint32_t s = 0; s < strips; ++s) put_le(bytes, s == 2 ? 1000000 : pixels_at + s * strip_bytes, 4);
    for (uint32_t s = 0; s < strips; ++s) put_le(bytes, strip_bytes, 4);
    for (uint32_t s = 0; s < strips; ++s)
        for (uint32_t i = 0; i < strip_bytes; ++i) bytes += static_cast<char>(i % width < width / 2 ? 0 : 255);
    return bytes;
}

// A job whose reader fails in the middle ends its page in every language and
// answers 13; Ghostscript renders the PostScript page, with the rows read.
TEST(PrintReaders, AReaderFailingInTheMiddleStillEndsThePage) {
    TestMachine pc;
    pc.dir().write("CUT.TIF", damaged_strip_tiff());
    for (const Language& language : languages) {
        SCOPED_TRACE(language.switches);
        EXPECT_EQ(QV_PRANY(std::string("/NCUT.TIF ") + language.switches + " /PRJOB.OUT"), "13");
        EXPECT_TRUE(ends_with(pc.dir().read("JOB.OUT"), language.closing));
        if (language.closing[0] != 'g') continue;
        const auto page = pc.dir().path() / "JOB.OUT";
        const auto rendered = pc.dir().path() / "page.pgm";
        const testing_support::RunResult gs =
            run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-dFIXEDMEDIA",
                         "-sDEVICE=pgmraw", "-r10", "-o", rendered.string(), page.string()});
        EXPECT_EQ(gs.status, 0) << gs.err;
        EXPECT_EQ(gs.out.find("Error"), std::string::npos) << gs.out;
        // The page came out (85 x 110 at 10 dpi, the picture over its top 42
        // rows): rows read show their black left half, the rows from the
        // failed strip on are blank.
        const std::string image = testing_support::read_file(rendered);
        ASSERT_GT(image.size(), 85u * 110u);
        const std::size_t pixels = image.size() - 85 * 110;
        auto at = [&](int x, int y) { return static_cast<uint8_t>(image[pixels + static_cast<std::size_t>(y * 85 + x)]); };
        EXPECT_EQ(at(5, 5), 0);
        EXPECT_EQ(at(80, 5), 255);
        EXPECT_EQ(at(5, 16), 0);
        EXPECT_EQ(at(5, 26), 255);
        EXPECT_EQ(at(5, 38), 255);
    }
}

}  // namespace
}  // namespace engine
