// The LaserJet driver: its header, raster transfers, page end and closing
// sequence byte for byte, and whole QV_PRANY jobs decoded back into dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/output_device.h"
#include "engine/jobs/entries.h"
#include "engine/print/laserjet.h"
#include "engine/print/print_job.h"
#include "engine/print/raster_tables.h"
#include "tests/support/pcl_reader.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::rect;
using testing_support::TestMachine;

const std::string esc = "\x1B";
const std::string closing = esc + "&a0P" + esc + "*rB" + esc + "&f1S" + esc + "&a0C" + esc + "&a0R";

class LaserJet : public ::testing::Test {
protected:
    LaserJet() {
        reset_output_device();
        laserjet_copies_sent() = 1;
        laserjet_landscape_sent() = false;
    }
    ~LaserJet() override {
        laserjet_copies_sent() = 1;
        laserjet_landscape_sent() = false;
    }

    std::string run(const PrintJob& job, const PixelRect& placement, const std::vector<std::string>& rows,
                    bool bottom_up = false) {
        ImageHeader picture{};
        picture.bottom_up = bottom_up ? 1 : 0;
        return testing_support::run_driver(pc, job, placement, placement, picture, rows);
    }

    TestMachine pc;
};

TEST_F(LaserJet, WholeJobOfSixHundredByFourHundredDots) {
    PrintJob job;  // 300 dpi, letter, margins 0.33 and 0.53 inch, one copy
    std::vector<std::string> rows;
    std::string expected = esc + "*r0F" + esc + "*t300R" + esc + "*p0x0Y" + esc + "*r1A";
    // The job sends rows 159 to 399: the first 159 fall into the top strip.
    for (int r = 159; r < 400; ++r) {
        std::string row(75, '\0');
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<char>(r * 7 + i);
        rows.push_back(row);
        expected += esc + "*b063W" + row.substr(0, 63);  // 600 - 99 skipped columns = 501 dots
    }
    expected += "\x0C" + closing;
    EXPECT_EQ(run(job, rect(0, 0, 400, 600), rows), expected);
}

struct HeaderCase {
    const char* what;
    int16_t dpi;
    int16_t rotation;
    int16_t left_margin;
    int16_t top_margin;
    PixelRect placement;
    bool bottom_up;
    std::string header;
};

TEST_F(LaserJet, HeaderByResolutionRotationAndPlacement) {
    const HeaderCase cases[] = {
        {"rotation 90 with its margins", 300, 90, -8, 31, rect(0, 0, 100, 80), false,
         esc + "*r0F" + esc + "&a270P" + esc + "*t300R" + esc + "*p24x0Y" + esc + "*r1A"},
        {"rotation 180", 300, 180, 15, 42, rect(300, 200, 100, 80), false,
         esc + "*r0F" + esc + "&a180P" + esc + "*t300R" + esc + "*p155x174Y" + esc + "*r1A"},
        {"rotation 270", 300, 270, 4, 16, rect(0, 0, 100, 80), false,
         esc + "*r0F" + esc + "&a90P" + esc + "*t300R" + esc + "*p0x0Y" + esc + "*r1A"},
        {"150 dpi, bottom-up: positions doubled, reference row at the bottom", 150, 0, 33, 53,
         rect(50, 100, 200, 80), true, esc + "*r0F" + esc + "*t150R" + esc + "*p101x339Y" + esc + "*r1A"},
        {"400 dpi falls into the 600 class: positions halved", 400, 0, 33, 53, rect(400, 400, 10, 80), false,
         esc + "*r0F" + esc + "*t600R" + esc + "*p101x41Y" + esc + "*r1A"},
        {"left edge right of a 0.33-inch strip", 300, 0, 33, 53, rect(0, 200, 10, 80), false,
         esc + "*r0F" + esc + "*t300R" + esc + "*p101x0Y" + esc + "*r1A"},
        {"75 dpi", 75, 0, 33, 53, rect(100, 100, 10, 80), false,
         esc + "*r0F" + esc + "*t075R" + esc + "*p301x241Y" + esc + "*r1A"},
        {"100 dpi", 100, 0, 33, 53, rect(100, 100, 10, 80), false,
         esc + "*r0F" + esc + "*t100R" + esc + "*p201x141Y" + esc + "*r1A"},
        {"above 600 dpi driven as 300", 700, 0, 0, 0, rect(10, 20, 10, 80), false,
         esc + "*r0F" + esc + "*t300R" + esc + "*p20x10Y" + esc + "*r1A"},
    };
    for (const HeaderCase& c : cases) {
        PrintJob job;
        job.dpi = c.dpi;
        job.rotation = c.rotation;
        job.left_margin = c.left_margin;
        job.top_margin = c.top_margin;
        job.eject = 0;
        const std::string out = run(job, c.placement, {}, c.bottom_up);
        EXPECT_EQ(out, c.header + closing) << c.what;
    }
}

TEST_F(LaserJet, BottomUpRowsClimbByTheBackStep) {
    const std::pair<int16_t, std::string> cases[] = {{75, "-8"}, {100, "-6"}, {150, "-4"}, {300, "-2"}, {600, "-1"}};
    for (const auto& [dpi, step] : cases) {
        PrintJob job;
        job.dpi = dpi;
        job.left_margin = job.top_margin = 0;
        const std::string out = run(job, rect(0, 0, 2, 16), {"\x01\x02", "\x03\x04"}, true);
        const std::string rows = esc + "*p" + step + "Y" + esc + "*b002W\x01\x02" + esc + "*p" + step + "Y" +
                                 esc + "*b002W\x03\x04";
        EXPECT_NE(out.find(esc + "*r1A" + rows + "\x0C"), std::string::npos) << dpi << " dpi";
        // Every row lands one above the one before.
        const auto stream = testing_support::read_pcl(out);
        ASSERT_EQ(stream.rows.size(), 2u) << dpi;
        EXPECT_EQ(stream.rows[1].row, stream.rows[0].row - 1) << dpi;
    }
}

TEST_F(LaserJet, TransferCountsOfEveryWidth) {
    const std::pair<int16_t, std::string> cases[] = {
        {40, "005"}, {41, "006"}, {7992, "999"}, {8000, "1000"}, {12000, "1500"}};
    for (const auto& [cols, count] : cases) {
        PrintJob job;
        job.left_margin = job.top_margin = 0;
        job.eject = 0;
        const std::string row(static_cast<std::size_t>(cols), '\xAA');
        const std::string out = run(job, rect(0, 0, 1, cols), {row});
        const std::size_t bytes = (static_cast<std::size_t>(cols) + 7) / 8;
        EXPECT_NE(out.find(esc + "*b" + count + "W" + row.substr(0, bytes) + esc + "&a0P"), std::string::npos)
            << cols << " dots";
    }
}

TEST_F(LaserJet, CopiesAreSentOncePerChangeAndResetByEachPageEnd) {
    const std::string two = esc + "&l2X";
    const std::string one = esc + "&l1X";
    PrintJob job;
    job.copies = 2;
    // With page ejection both jobs ask for two copies and each page end goes back to one.
    for (int n = 0; n < 2; ++n) {
        const std::string out = run(job, rect(200, 200, 1, 8), {"\xFF"});
        EXPECT_EQ(out.find(esc + "*r0F" + two + esc + "*t300R"), 0u) << "job " << n;
        EXPECT_NE(out.find("\x0C" + one + closing), std::string::npos) << "job " << n;
    }
    // With /ES only the first job sends the count; nothing ejects or resets it.
    job.eject = 0;
    for (int n = 0; n < 2; ++n) {
        const std::string out = run(job, rect(200, 200, 1, 8), {"\xFF"});
        EXPECT_EQ(out.find(two) != std::string::npos, n == 0) << "job " << n;
        EXPECT_EQ(out.find(one), std::string::npos) << "job " << n;
        EXPECT_EQ(out.find('\x0C'), std::string::npos) << "job " << n;
    }
    EXPECT_EQ(laserjet_copies_sent(), 2);
    // QV_PREJECT ends the page and brings the printer back to one copy.
    ASSERT_TRUE(output_open("C:\\EJECT.PRN"));
    EXPECT_EQ(QV_PREJECT(""), "00");
    output_reset();
    EXPECT_EQ(pc.dir().read("EJECT.PRN"), "\x0C" + one);
}

// ---- Whole jobs through QV_PRANY, decoded back into dots ----

// A grey picture with edges, gradients and single dots, as a PGM.
std::vector<uint8_t> grey_picture(int width, int height) {
    std::vector<uint8_t> grey(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v = (x * 255 / (width - 1) + y * 29) % 256;
            if ((x + y) % 11 == 0) v = 255 - v;
            grey[static_cast<std::size_t>(y * width + x)] = static_cast<uint8_t>(v);
        }
    return grey;
}

std::string pgm(int width, int height, const std::vector<uint8_t>& grey) {
    return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(grey.begin(), grey.end());
}

// The dots of decoded rows, one 0/1 per dot, top row first (a bottom-up
// picture's rows climb the page from its bottom row).
std::vector<std::vector<int>> dots_of(const testing_support::PclStream& stream, int width) {
    int top = 0;
    for (const auto& row : stream.rows) top = std::min(top, row.row);
    std::vector<std::vector<int>> dots;
    for (const auto& row : stream.rows) {
        const auto y = static_cast<std::size_t>(row.row - top);
        if (dots.size() <= y) dots.resize(y + 1);
        auto& line = dots[y];
        line.assign(static_cast<std::size_t>(width), 0);
        for (int x = 0; x < width; ++x) line[static_cast<std::size_t>(x)] = testing_support::pcl_dot(row.planes[0], x);
    }
    return dots;
}

TEST_F(LaserJet, PlainThresholdAtOneToOnePrintsExactlyTheDarkPixels) {
    const int width = 61, height = 23;  // a width that leaves a part byte
    const auto grey = grey_picture(width, height);
    pc.dir().write("PIC.PGM", pgm(width, height, grey));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PGM").string(), "BMP3:" +
                                              (pc.dir().path() / "PIC.BMP").string()}));
    for (const char* extra : {"", " /REV", " /BR-40"}) {
        const std::string command = std::string("/NC:\\PIC.BMP /OD0 /SO /DS0 /AL0 /AT0 /PRC:\\OUT.PCL") + extra;
        ASSERT_EQ(QV_PRANY(command), "00") << command;
        const auto stream = testing_support::read_pcl(pc.dir().read("OUT.PCL"));
        ASSERT_TRUE(stream.complete) << command;
        EXPECT_EQ(stream.stray_bytes, 0) << command;
        EXPECT_EQ(stream.form_feeds, 1) << command;
        const auto dots = dots_of(stream, width);
        ASSERT_EQ(dots.size(), static_cast<std::size_t>(height)) << command;
        const int brightness = std::string(extra) == " /BR-40" ? -40 : 0;
        const bool reverse = std::string(extra) == " /REV";
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool dark = grey[static_cast<std::size_t>(y * width + x)] + brightness < 128;
                wrong += dots[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != (dark != reverse);
            }
        EXPECT_EQ(wrong, 0) << command;
    }
}

TEST_F(LaserJet, DitheredGreysKeepTheirToneOnAverage) {
    const int width = 40, height = 40;
    for (int level : {32, 96, 128, 200}) {
        pc.dir().write("FLAT.PGM", pgm(width, height, std::vector<uint8_t>(width * height, static_cast<uint8_t>(level))));
        ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "FLAT.PGM").string(), "BMP3:" +
                                                  (pc.dir().path() / "FLAT.BMP").string()}));
        // Stretched to about 1.5 x 1 inch, every dot the same grey; counted
        // over a block inside it.
        ASSERT_EQ(QV_PRANY("/NC:\\FLAT.BMP /OD0 /SS /AL0 /AT0 /WR1.5 /WB1 /PRC:\\OUT.PCL"), "00");
        const auto stream = testing_support::read_pcl(pc.dir().read("OUT.PCL"));
        const auto dots = dots_of(stream, 440);
        ASSERT_GE(dots.size(), 290u) << level;
        double black = 0;
        for (std::size_t y = 0; y < 290; ++y)
            for (int d : dots[y]) black += d;
        black /= 440.0 * 290.0;
        // Error diffusion keeps the mean of the tone curve's value.
        const double expected = 1.0 - tone_curve()[static_cast<std::size_t>(level)] / 255.0;
        EXPECT_NEAR(black, expected, 0.01) << "grey " << level;
    }
}

// A black frame two pixels wide around a white inside, 66 x 51 pixels: a
// landscape letter page (3300 x 2550 dots) at a scale of 50.
std::string framed_pgm() {
    const int width = 66, height = 51;
    std::vector<uint8_t> grey(static_cast<std::size_t>(width * height), 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) grey[static_cast<std::size_t>(y * width + x)] = 0;
    return pgm(width, height, grey);
}

// What a printer puts on paper: the dots of the rows from the cursor's column,
// cut at the width of the page's orientation (letter at 300 dpi).
struct Paper {
    int printed_columns = 0;  // dots per row that land on the page
    int lost_dots = 0;        // black dots beyond the page's edge
};

Paper paper_of(const testing_support::PclStream& stream) {
    bool landscape = false;
    int x = 0;
    for (const auto& command : stream.commands) {
        if (command.group == "&l" && command.letter == 'O') landscape = command.value == "1";
        if (command.group == "*p" && command.letter == 'X') x = std::stoi(command.value);
        if (command.group == "*b") break;
    }
    const int page_width = landscape ? 3300 : 2550;
    const int margin = 99;  // the LaserJet's 0.33-inch left strip, where column 0 of the cursor lies
    Paper paper;
    for (const auto& row : stream.rows) {
        const int dots = static_cast<int>(row.planes[0].size()) * 8;
        paper.printed_columns = std::max(paper.printed_columns, std::min(dots, page_width - margin - x));
        for (int d = page_width - margin - x; d < dots; ++d) paper.lost_dots += testing_support::pcl_dot(row.planes[0], d);
    }
    return paper;
}

TEST_F(LaserJet, LandscapePagesPrintWhole) {
    pc.dir().write("FRAME.PGM", framed_pgm());
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "FRAME.PGM").string(),
                                              (pc.dir().path() / "FRAME.GIF").string()}));
    ASSERT_EQ(QV_PRANY("/NC:\\FRAME.GIF /OD0 /LAN /SS /DS0 /PRC:\\OUT.PCL"), "00");
    const std::string out = pc.dir().read("OUT.PCL");
    const auto stream = testing_support::read_pcl(out);
    ASSERT_TRUE(stream.complete);
    // The orientation goes out before anything else of the page.
    ASSERT_FALSE(stream.header().empty());
    EXPECT_EQ(stream.header()[0], "&l1O");
    EXPECT_EQ(stream.header()[1], "*r0F");
    // Rows as long as the sheet is high, less the left strip, all on the page.
    const Paper paper = paper_of(stream);
    EXPECT_EQ(paper.printed_columns, 3201);
    EXPECT_EQ(paper.lost_dots, 0);
    const auto dots = dots_of(stream, 3201);
    ASSERT_EQ(dots.size(), 2550u - 159u);
    for (std::size_t y : {std::size_t{0}, dots.size() / 2, dots.size() - 1}) {
        EXPECT_EQ(dots[y][3200], 1) << "right edge of the frame, row " << y;
        EXPECT_EQ(dots[y][3100], y + 1 == dots.size()) << "inside, row " << y;
    }
    // The page end puts the printer back to portrait for whoever prints next.
    EXPECT_NE(out.find("\x0C" + esc + "&l0O" + closing), std::string::npos);
    ASSERT_EQ(QV_PRANY("/NC:\\FRAME.GIF /OD0 /DS0 /PRC:\\OUT.PCL"), "00");
    EXPECT_EQ(pc.dir().read("OUT.PCL").find("&l0O"), std::string::npos);
    EXPECT_EQ(pc.dir().read("OUT.PCL").find("&l1O"), std::string::npos);

    // Without the page end the printer stays landscape until the page ends
    // or a portrait page begins.
    ASSERT_EQ(QV_PRANY("/NC:\\FRAME.GIF /OD0 /LAN /ES /PRC:\\OUT.PCL"), "00");
    EXPECT_EQ(pc.dir().read("OUT.PCL").find("&l0O"), std::string::npos);
    ASSERT_EQ(QV_PRANY("/NC:\\FRAME.GIF /OD0 /ES /PRC:\\OUT.PCL"), "00");
    EXPECT_EQ(pc.dir().read("OUT.PCL").rfind(esc + "&l0O" + esc + "*r0F", 0), 0u);
    // A quarter turn swaps the page once already: the printer's page stays portrait.
    ASSERT_EQ(QV_PRANY("/NC:\\FRAME.GIF /OD0 /LAN /ROT90 /PRC:\\OUT.PCL"), "00");
    EXPECT_EQ(pc.dir().read("OUT.PCL").find("&l1O"), std::string::npos);
}

}  // namespace
}  // namespace engine
