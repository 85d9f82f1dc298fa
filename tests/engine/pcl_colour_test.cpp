// The colour ink-jet drivers (PaintJet, DeskJet 500C and 550C): headers and
// plane splits byte for byte, and whole QV_PRANY jobs decoded back into dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/output_device.h"
#include "engine/jobs/entries.h"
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
const std::string deskjet_modes = esc + "*r-3U" + esc + "*b0M" + esc + "*o2D" + esc + "*o1Q";

PrintJob colour_job(int16_t driver) {
    PrintJob job;
    job.driver = driver;
    job.output_bits = 3;
    job.dpi = driver == 3 ? 180 : 300;
    job.left_margin = driver == 3 ? 20 : 23;
    job.top_margin = driver == 3 ? 0 : 53;
    return job;
}

class ColourInkJet : public ::testing::Test {
protected:
    ColourInkJet() { reset_output_device(); }

    std::string run(const PrintJob& job, const PixelRect& placement, const std::vector<std::string>& rows) {
        return testing_support::run_driver(pc, job, placement, placement, ImageHeader{}, rows);
    }

    TestMachine pc;
};

TEST_F(ColourInkJet, DeskJet500CJobByteForByte) {
    const PrintJob job = colour_job(4);
    const std::string white(800, '\x07');
    const std::string zeros(100, '\0');
    const std::string row = esc + "*b100V" + zeros + esc + "*b100V" + zeros + esc + "*b100W" + zeros;
    EXPECT_EQ(run(job, rect(600, 300, 2, 800), {white, white}),
              esc + "*t300R" + deskjet_modes + esc + "*p231x441Y" + esc + "*r800S" + esc + "*r1A" + row + row +
                  esc + "*rB" + "\x0C");
}

struct HeaderCase {
    const char* what;
    int16_t driver;
    int16_t top_margin;
    PixelRect placement;
    std::string header;
};

TEST_F(ColourInkJet, HeadersByDriverAndPlacement) {
    const HeaderCase cases[] = {
        {"PaintJet: 100 dots right of the strip are 400 decipoints, sent as 384", 3, 0, rect(0, 136, 1, 100),
         esc + "*t180R" + esc + "*r3U" + esc + "*b0M" + esc + "&a384H" + esc + "&a0V" + esc + "*r96S" + esc + "*r1A"},
        {"PaintJet below a 0.1-inch top strip; 4 dots right of the left one round down to 0", 3, 10, rect(50, 40, 1, 64),
         esc + "*t180R" + esc + "*r3U" + esc + "*b0M" + esc + "&a0H" + esc + "&a128V" + esc + "*r64S" + esc + "*r1A"},
        {"DeskJet 550C starting inside the left strip leaves out 59 columns", 5, 53, rect(0, 10, 1, 200),
         esc + "*t300R" + esc + "*r-4U" + esc + "*b0M" + esc + "*o2D" + esc + "*o1Q" + esc + "*p0x0Y" + esc +
             "*r141S" + esc + "*r1A"},
    };
    for (const HeaderCase& c : cases) {
        PrintJob job = colour_job(c.driver);
        job.top_margin = c.top_margin;
        job.eject = 0;
        EXPECT_EQ(run(job, c.placement, {}), c.header + esc + "*rB") << c.what;
    }
}

// At /DPI150 on the 300-dpi DeskJet 500C the offsets mix the two resolutions:
// across, the 34-dot strip of the job decides and the printer's 69 dots are
// taken off; down, the printer's 159-dot strip decides and the job's 79 dots
// are taken off.
TEST_F(ColourInkJet, OffsetsAtAnotherResolutionThanThePrinters) {
    ASSERT_TRUE(testing_support::imagemagick({"-size", "16x8", "xc:red", (pc.dir().path() / "RED.GIF").string()}));
    const struct {
        const char* window;
        std::string position;
    } cases[] = {
        {"/WL1 /WT2", esc + "*p81x221Y"},  // 150 - 69, 300 - 79
        {"/WL0.3 /WT0.6", esc + "*p-24x0Y"},     // 45 - 69; 90 lies within the 159-dot strip
    };
    for (const auto& c : cases) {
        const std::string command = std::string("/NC:\\RED.GIF /OD4 /DPI150 /SO ") + c.window + " /PRC:\\OUT.PCL";
        SCOPED_TRACE(command);
        ASSERT_EQ(QV_PRANY(command), "00");
        const std::string header = esc + "*t150R" + deskjet_modes + c.position + esc + "*r16S" + esc + "*r1A";
        EXPECT_EQ(pc.dir().read("OUT.PCL").substr(0, header.size()), header);
    }
}

struct PlaneCase {
    int16_t driver;
    std::vector<std::string> planes;
};

TEST_F(ColourInkJet, IndicesSplitIntoPlanes) {
    // Every index, white written as 255, and a few more to fill two bytes.
    const std::string row{0, 1, 2, 3, 4, 5, 6, 7, '\xFF', '\xFF', 7, 7, 0, 0, 4, 4};
    const PlaneCase cases[] = {
        {3, {"\x0F\xF3", "\x33\xF0", "\x55\xF0"}},                    // red, green, blue light
        {4, {"\xF0\x0C", "\xCC\x0F", "\xAA\x0F"}},                    // cyan, magenta, yellow ink
        {5, {"\x80\x0C", std::string("\x70\x00", 2), "\x4C\x03", "\x2A\x03"}},  // black first
    };
    for (const PlaneCase& c : cases) {
        PrintJob job = colour_job(c.driver);
        job.left_margin = job.top_margin = 0;
        const auto stream = testing_support::read_pcl(run(job, rect(0, 0, 1, 16), {row}));
        ASSERT_EQ(stream.rows.size(), 1u) << c.driver;
        EXPECT_EQ(stream.rows[0].planes, c.planes) << "driver " << c.driver;
        // Only the last transfer of a row moves down.
        int v = 0;
        for (const auto& command : stream.commands) v += command.group == "*b" && command.letter == 'V';
        EXPECT_EQ(v, static_cast<int>(c.planes.size()) - 1) << c.driver;
        EXPECT_EQ(stream.form_feeds, 1) << c.driver;
        EXPECT_EQ(stream.count("*rB"), 1) << c.driver;
    }
}

TEST_F(ColourInkJet, OnlyWholeBytesOfARowAreSent) {
    PrintJob job = colour_job(5);
    job.left_margin = job.top_margin = 0;
    const std::string thirteen(13, '\0');  // black: the 550C's black plane only
    const std::string out = run(job, rect(0, 0, 1, 13), {thirteen});
    EXPECT_NE(out.find(esc + "*b1V\xFF" + esc + "*b1V" + std::string(1, '\0') + esc + "*b1V" + std::string(1, '\0') +
                       esc + "*b1W" + std::string(1, '\0') + esc + "*rB"),
              std::string::npos);
    const std::string seven(7, '\0');
    EXPECT_NE(run(job, rect(0, 0, 1, 7), {seven}).find(esc + "*b0V" + esc + "*b0V" + esc + "*b0V" + esc + "*b0W"),
              std::string::npos);
}

// ---- Whole jobs through QV_PRANY ----

struct Rgb {
    int red, green, blue;
};

// Blocks of the eight ink-jet colours, 7 x 5 pixels each, in a 4 x 2 grid.
std::string eight_colour_ppm(int* width, int* height) {
    *width = 28;
    *height = 10;
    std::string bytes = "P6\n28 10\n255\n";
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x) {
            const int index = (y / 5) * 4 + x / 7;
            for (int bit : {4, 2, 1}) bytes += static_cast<char>(index & bit ? 255 : 0);
        }
    return bytes;
}

// The colour index of every dot from a decoded stream's planes, rows top first.
std::vector<std::vector<int>> indices_of(const testing_support::PclStream& stream, int16_t driver, int width) {
    std::vector<std::vector<int>> rows;
    for (const auto& row : stream.rows) {
        std::vector<int> line(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) {
            auto bit = [&](int plane) { return testing_support::pcl_dot(row.planes[static_cast<std::size_t>(plane)], x); };
            int index = 0;
            if (driver == 3) {
                index = bit(0) * 4 + bit(1) * 2 + bit(2);
            } else if (driver == 4) {
                index = (1 - bit(0)) * 4 + (1 - bit(1)) * 2 + (1 - bit(2));
            } else {
                // Black alone, or the inks a colour is made of.
                const int c = bit(1), m = bit(2), yl = bit(3);
                index = bit(0) ? 0 : (1 - c) * 4 + (1 - m) * 2 + (1 - yl);
            }
            line[static_cast<std::size_t>(x)] = index;
        }
        rows.push_back(line);
    }
    return rows;
}

TEST_F(ColourInkJet, EightColoursArriveDotForDotOnEveryPrinter) {
    int width = 0, height = 0;
    pc.dir().write("EIGHT.PPM", eight_colour_ppm(&width, &height));
    // A 24-bit BMP stores its rows bottom first: the job still sends them top first.
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "EIGHT.PPM").string(), "-type", "TrueColor",
                                              "BMP3:" + (pc.dir().path() / "EIGHT.BMP").string()}));
    for (int16_t driver : {3, 4, 5}) {
        const std::string command =
            "/NC:\\EIGHT.BMP /OD" + std::to_string(driver) + " /SO /DS0 /AL0 /AT0 /DPI300 /PRC:\\OUT.PCL";
        ASSERT_EQ(QV_PRANY(command), "00") << command;
        const auto stream = testing_support::read_pcl(pc.dir().read("OUT.PCL"));
        ASSERT_TRUE(stream.complete) << command;
        EXPECT_EQ(stream.stray_bytes, 0) << command;
        // The PaintJet sends whole bytes: 24 of the 28 columns.
        const int sent = width / 8 * 8;
        const auto dots = indices_of(stream, driver, sent);
        ASSERT_EQ(dots.size(), static_cast<std::size_t>(height)) << command;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < sent; ++x)
                wrong += dots[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != (y / 5) * 4 + x / 7;
        EXPECT_EQ(wrong, 0) << command;
    }
}

// /LAN: the landscape page turned onto the portrait sheet, its top along the
// sheet's left edge, every dot on the 8.5 x 11 inch sheet.
TEST_F(ColourInkJet, LandscapePagesLieWithinTheSheet) {
    int width = 0, height = 0;
    pc.dir().write("EIGHT.PPM", eight_colour_ppm(&width, &height));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "EIGHT.PPM").string(), (pc.dir().path() / "EIGHT.GIF").string()}));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "EIGHT.PPM").string(), "-type", "TrueColor",
                                              "BMP3:" + (pc.dir().path() / "EIGHT.BMP").string()}));
    for (const char* picture : {"EIGHT.GIF", "EIGHT.BMP"})
        for (int16_t driver : {3, 4, 5}) {
            // Stretched over the whole landscape page.
            const std::string command =
                std::string("/NC:\\") + picture + " /OD" + std::to_string(driver) + " /LAN /SS /DS0 /PRC:\\OUT.PCL";
            SCOPED_TRACE(command);
            ASSERT_EQ(QV_PRANY(command), "00");
            const auto stream = testing_support::read_pcl(pc.dir().read("OUT.PCL"));
            ASSERT_TRUE(stream.complete);
            EXPECT_EQ(stream.stray_bytes, 0);
            ASSERT_FALSE(stream.rows.empty());
            // Where the raster starts, from the printable area's corner, and the printers' strips.
            const double dpi = driver == 3 ? 180 : 300;
            const double left_strip = driver == 3 ? 0.20 : 0.23, top_strip = driver == 3 ? 0 : 0.53;
            const double left = left_strip + (driver == 3 ? *stream.value_of("&a", 'H') / 720.0 : *stream.value_of("*p", 'X') / dpi);
            const double top = top_strip + (driver == 3 ? *stream.value_of("&a", 'V') / 720.0 : *stream.value_of("*p", 'Y') / dpi);
            const int dots = static_cast<int>(stream.rows.front().planes.front().size()) * 8;
            const int rows = static_cast<int>(stream.rows.size());
            EXPECT_GE(left, 0);
            EXPECT_LE(left + dots / dpi, 8.5 + 1e-9);
            EXPECT_LE(top + rows / dpi, 11 + 1e-9);
            // Nearly the whole sheet is printed: the page lies across all of it.
            EXPECT_GT(dots / dpi, 8.0);
            EXPECT_GT(rows / dpi, 10.4);
            // The picture's top-left block at the sheet's bottom-left, its top-right at the sheet's top-left.
            const auto indices = indices_of(stream, driver, dots);
            EXPECT_EQ(indices.back().front(), 0);
            EXPECT_EQ(indices.front().front(), 3);
            EXPECT_EQ(indices.front().back(), 7);
            EXPECT_EQ(indices.back().back(), 4);
        }
}

// Black, a dark grey and a grey ramp stacked: 256 columns, 8 rows each.
std::string neutral_ppm() {
    std::string bytes = "P6\n256 24\n255\n";
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 256; ++x) {
            const int grey = y < 8 ? 0 : (y < 16 ? 40 : x);
            bytes += std::string(3, static_cast<char>(grey));
        }
    return bytes;
}

TEST_F(ColourInkJet, BlackAndGreysPrintWithoutColour) {
    pc.dir().write("GREYS.PPM", neutral_ppm());
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "GREYS.PPM").string(), "-type", "TrueColor",
                                              "BMP3:" + (pc.dir().path() / "GREYS.BMP").string()}));
    for (int16_t driver : {3, 4, 5})
        for (const char* dither : {"/DS0", "/DS1"}) {
            const std::string command = "/NC:\\GREYS.BMP /OD" + std::to_string(driver) + " /SO " + dither +
                                        " /AL0 /AT0 /DPI300 /PRC:\\OUT.PCL";
            SCOPED_TRACE(command);
            ASSERT_EQ(QV_PRANY(command), "00");
            const auto dots = indices_of(testing_support::read_pcl(pc.dir().read("OUT.PCL")), driver, 256);
            ASSERT_EQ(dots.size(), 24u);
            const bool dithered = dither[3] == '1';
            int coloured = 0, light_black = 0, light_grey = 0;
            std::vector<int> white_in_quarter(4);
            for (std::size_t y = 0; y < dots.size(); ++y)
                for (std::size_t x = 0; x < 256; ++x) {
                    const int index = dots[y][x];
                    coloured += index != 0 && index != 7;
                    if (y < 8) light_black += index != 0;
                    else if (y < 16) light_grey += index != 0;
                    else white_in_quarter[x / 64] += index == 7;
                }
            EXPECT_EQ(coloured, 0) << "dots of a colour in a grey picture";
            EXPECT_EQ(light_black, 0) << "black prints black";
            // The gamma curve lifts grey 40 to 147: plain it stays black, dithered
            // it is black and white dots in that share.
            if (dithered) EXPECT_NEAR(light_grey / (8.0 * 256), colour_gamma()[40] / 255.0, 0.03);
            else EXPECT_EQ(light_grey, 0);
            for (std::size_t q = 1; q < 4; ++q) EXPECT_GE(white_in_quarter[q], white_in_quarter[q - 1]) << q;
            EXPECT_GT(white_in_quarter[3], white_in_quarter[0]);
        }
}

TEST_F(ColourInkJet, DitheredColourKeepsItsMeanOnThePaintJet) {
    const Rgb flat{200, 120, 60};
    std::string ppm = "P6\n30 30\n255\n";
    for (int i = 0; i < 900; ++i) ppm += std::string{static_cast<char>(flat.red), static_cast<char>(flat.green),
                                                     static_cast<char>(flat.blue)};
    pc.dir().write("FLAT.PPM", ppm);
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "FLAT.PPM").string(), "-type", "TrueColor",
                                              "BMP3:" + (pc.dir().path() / "FLAT.BMP").string()}));
    ASSERT_EQ(QV_PRANY("/NC:\\FLAT.BMP /OD3 /SS /AL0 /AT0 /WR2 /WB2 /PRC:\\OUT.PCL"), "00");
    const auto stream = testing_support::read_pcl(pc.dir().read("OUT.PCL"));
    const auto dots = indices_of(stream, 3, 300);
    ASSERT_GE(dots.size(), 300u);
    // Error diffusion keeps each channel's mean after the cyan correction and the gamma curve.
    const PrinterColour corrected = cyan_correction(
        PrinterColour{static_cast<uint8_t>(flat.red), static_cast<uint8_t>(flat.green), static_cast<uint8_t>(flat.blue)});
    const int want[] = {colour_gamma()[corrected.red], colour_gamma()[corrected.green], colour_gamma()[corrected.blue]};
    for (int channel = 0; channel < 3; ++channel) {
        double on = 0;
        for (std::size_t y = 0; y < 300; ++y)
            for (int index : dots[y]) on += (index >> (2 - channel)) & 1;
        EXPECT_NEAR(on / (300.0 * 300.0), want[channel] / 255.0, 0.02) << "channel " << channel;
    }
}

}  // namespace
}  // namespace engine
