// PostScript output: the image drivers byte for byte and rendered by
// Ghostscript against ImageMagick's scaling of the picture, the EPS
// pass-through, and the QV_PSTEXT text page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/base/output_device.h"
#include "engine/jobs/entries.h"
#include "engine/print/print_job.h"
#include "engine/print/ps_text.h"
#include "tests/support/pcl_reader.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::rect;
using testing_support::ScratchDir;
using testing_support::RgbPicture;
using testing_support::TestMachine;

PrintJob postscript_job(int16_t driver) {
    PrintJob job;
    job.driver = driver;
    job.output_bits = driver == 1 ? 24 : 8;
    job.left_margin = job.top_margin = 0;
    return job;
}

class PostScript : public ::testing::Test {
protected:
    PostScript() { reset_output_device(); }

    std::string run(const PrintJob& job, const PixelRect& placement, const PixelRect& samples,
                    const std::vector<std::string>& rows, bool bottom_up = false) {
        ImageHeader picture{};
        picture.bottom_up = bottom_up ? 1 : 0;
        return testing_support::run_driver(pc, job, placement, samples, picture, rows);
    }

    // Ghostscript's rendering of every page of a file on C:, on letter paper
    // or cropped to the file's own box; nothing when it reports an error.
    std::vector<RgbPicture> render_pages(const std::string& name, const std::string& device, int dpi,
                                         bool cropped = false) {
        const auto run = testing_support::run_program(
            {"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", cropped ? "-dEPSCrop" : "-sPAPERSIZE=letter",
             "-sDEVICE=" + device, "-r" + std::to_string(dpi),
             "-sOutputFile=" + (pc.dir().path() / "RENDER%d.PNG").string(), (pc.dir().path() / name).string()});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<RgbPicture> pages;
        if (run.status != 0) return pages;
        for (int n = 1;; ++n) {
            const auto file = pc.dir().path() / ("RENDER" + std::to_string(n) + ".PNG");
            if (!std::filesystem::exists(file)) break;
            auto page = testing_support::decode_with_imagemagick(file);
            if (!page) break;
            pages.push_back(std::move(*page));
            std::filesystem::remove(file);
        }
        return pages;
    }
    std::optional<RgbPicture> render(const std::string& name, const std::string& device, int dpi,
                                     bool cropped = false) {
        auto pages = render_pages(name, device, dpi, cropped);
        if (pages.size() != 1) return std::nullopt;
        return pages[0];
    }
    // At 72 dpi, so that a point of the box is a pixel.
    std::optional<RgbPicture> render_cropped(const std::string& name, const std::string& device) {
        return render(name, device, 72, true);
    }

    TestMachine pc;
};

TEST_F(PostScript, GreyTwoByOneJobByteForByte) {
    const PrintJob job = postscript_job(2);
    EXPECT_EQ(run(job, rect(0, 0, 1, 2), rect(0, 0, 1, 2), {"\x12\xAB"}),
              "%!PS-Adobe-3.0 EPSF-3.0\r\n"
              "%%BoundingBox: 0 791 1 792\r\n"  // two dots at 300 dpi are less than a point: one
              "%%Pages: 1\r\n"
              "%%EndComments\r\n"
              "%%Page: 1 1\r\n"
              "gsave\r\n"
              "/#copies 1 def\r\n"
              "/rlen 2 string def\r\n"
              "/glen 2 string def\r\n"
              "/blen 2 string def\r\n"
              "0 792 translate\r\n"
              "1 1 scale\r\n"
              "2 1 8 [2 0 0 -1 0 0]\r\n"
              "{ currentfile rlen readhexstring pop }\r\n"
              "image\r\n"
              "12AB\r\n"
              "grestore\r\n"
              "showpage\r\n"
              "%%Trailer\r\n"
              "%%EOF\r\n");
}

TEST_F(PostScript, ColourSendsThreeLinesPerRow) {
    PrintJob job = postscript_job(1);
    job.copies = 3;
    job.eject = 0;
    const std::string out = run(job, rect(150, 300, 2, 600), rect(0, 0, 2, 2), {"\x01\x02\x03\xFD\xFE\xFF", "\x10\x20\x30\x40\x50\x60"});
    const std::string tail =
        "/#copies 3 def\r\n/rlen 2 string def\r\n/glen 2 string def\r\n/blen 2 string def\r\n"
        "72 756 translate\r\n144 1 scale\r\n2 2 8 [2 0 0 -2 0 0]\r\n"
        "{ currentfile rlen readhexstring pop }\r\n{ currentfile glen readhexstring pop }\r\n"
        "{ currentfile blen readhexstring pop }\r\ntrue 3 colorimage\r\n"
        "01FD\r\n02FE\r\n03FF\r\n1040\r\n2050\r\n3060\r\ngrestore\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

struct PlacingCase {
    const char* what;
    int16_t rotation;
    int16_t paper_width, paper_height;  // as set_paper leaves them
    int16_t paper_code;
    PixelRect placement;
    bool bottom_up;
    std::string lines;  // from the bounding box to the image matrix
};

TEST_F(PostScript, PlacingByRotationAndRowOrder) {
    const PlacingCase cases[] = {
        {"bottom-up: the matrix climbs and ty is lowered by the picture's height", 0, 85, 110, 2,
         rect(0, 0, 100, 300), true, "0 768 72 792|0 768 translate|72 24 scale|300 100 8 [300 0 0 100 0 0]"},
        {"rotation 90: the picture's box on the portrait sheet, then -90 rotate after the scale", 90, 110, 85, 2,
         rect(0, 0, 300, 600), false, "540 648 612 792|612 792 translate|72 144 scale|-90 rotate|300 100 8 [300 0 0 -100 0 0]"},
        {"rotation 180", 180, 85, 110, 2, rect(300, 150, 300, 600), false,
         "432 72 576 144|576 72 translate|144 72 scale|-180 rotate|300 100 8 [300 0 0 -100 0 0]"},
        {"rotation 270, bottom-up", 270, 110, 85, 2, rect(150, 300, 300, 600), true,
         "36 72 108 216|108 72 translate|72 144 scale|-270 rotate|300 100 8 [300 0 0 100 0 0]"},
        {"rotation 90 on paper code 100: H from the placement's right edge", 90, 1050, 1050, 100,
         rect(0, 0, 300, 600), false, "7488 0 7560 144|7560 144 translate|72 144 scale|-90 rotate|300 100 8 [300 0 0 -100 0 0]"},
    };
    for (const PlacingCase& c : cases) {
        PrintJob job = postscript_job(2);
        job.rotation = c.rotation;
        job.paper_width = c.paper_width;
        job.paper_height = c.paper_height;
        job.paper_code = c.paper_code;
        job.eject = 0;
        std::string out = run(job, c.placement, rect(0, 0, 100, 300), {}, c.bottom_up);
        std::string lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            line.pop_back();  // CR
            if (line.rfind("%%BoundingBox: ", 0) == 0) lines = line.substr(15);
            if (line.find("translate") != std::string::npos || line.find("scale") != std::string::npos ||
                line.find("rotate") != std::string::npos || line.find(" 8 [") != std::string::npos)
                lines += "|" + line;
        }
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(out.substr(out.size() - 10), "grestore\r\n") << c.what << ": /ES leaves out showpage";
    }
}

// ---- Whole jobs through QV_PRANY, rendered by Ghostscript ----

// Flat blocks of eight greys or colours, 96 x 48 pixels, with a gradient band.
std::string block_ppm(int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int block = (y * 2 / height) * 4 + x * 4 / width;
            if (y >= height / 2 - 4 && y < height / 2 + 4) {
                for (int i = 0; i < 3; ++i) bytes += static_cast<char>(x * 255 / (width - 1));
            } else {
                bytes += static_cast<char>(block & 4 ? 230 : 30 + block * 10);
                bytes += static_cast<char>(block & 2 ? 200 : 60);
                bytes += static_cast<char>(block & 1 ? 250 : 90 + block * 5);
            }
        }
    return bytes;
}

// The numbers of the first line that ends with `word`.
std::vector<int> numbers_before(const std::string& ps, const std::string& word) {
    std::istringstream in(ps);
    for (std::string line; std::getline(in, line);) {
        if (line.find(" " + word + "\r") == std::string::npos) continue;
        std::istringstream numbers(line);
        std::vector<int> values;
        for (int v; numbers >> v;) values.push_back(v);
        return values;
    }
    return {};
}

TEST_F(PostScript, RenderedPagesMatchImageMagicksScalingOfThePicture) {
    const int width = 96, height = 48;
    pc.dir().write("PIC.PPM", block_ppm(width, height));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), "-type", "TrueColor",
                                              "BMP3:" + (pc.dir().path() / "PIC.BMP").string()}));
    const int dpi = 144;  // two device pixels per point
    for (const auto& [driver, device] : {std::pair{2, "pnggray"}, std::pair{1, "png16m"}}) {
        const std::string command = "/NC:\\PIC.BMP /OD" + std::to_string(driver) + " /WL1 /WT1 /WR4 /WB3 /PRC:\\OUT.PS";
        ASSERT_EQ(QV_PRANY(command), "00") << command;
        const std::string ps = pc.dir().read("OUT.PS");
        const auto page = render("OUT.PS", device, dpi);
        ASSERT_TRUE(page) << command;
        ASSERT_EQ(page->width, 612 * 2);
        // The picture's box on the page, from the header (the BMP is stored bottom-up).
        const auto at = numbers_before(ps, "translate");
        const auto size = numbers_before(ps, "scale");
        ASSERT_EQ(at.size(), 2u);
        ASSERT_EQ(size.size(), 2u);
        const int left = at[0] * 2, top = (792 - at[1] - size[1]) * 2, w = size[0] * 2, h = size[1] * 2;
        ASSERT_GT(w, width);
        ASSERT_LE(left + w, page->width);
        ASSERT_LE(top + h, page->height);
        const std::string scaled = (pc.dir().path() / "SCALED.PPM").string();
        ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), "-scale",
                                                  std::to_string(w) + "x" + std::to_string(h) + "!", scaled}));
        const auto want = testing_support::decode_with_imagemagick(scaled);
        ASSERT_TRUE(want);
        // Tolerance: at most 2% of the pixels (those on the edges of the blocks,
        // where the two samplings may pick the neighbour) more than 12 levels off.
        int off = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const auto& in = page->rgb[static_cast<std::size_t>(((top + y) * page->width + left + x) * 3 + c)];
                    const auto& p = want->rgb[static_cast<std::size_t>((y * w + x) * 3)];
                    const int expected = driver == 2 ? ((&p)[0] * 30 + (&p)[1] * 59 + (&p)[2] * 11) / 100 : (&p)[c];
                    if (std::abs(in - expected) > 12) {
                        ++off;
                        break;
                    }
                }
        EXPECT_LE(off, w * h / 50) << command;
        // Outside the picture the page stays white.
        EXPECT_EQ(page->rgb[0], 255);
        EXPECT_EQ(page->rgb[page->rgb.size() - 1], 255);
    }
}

// Where the grey band along a picture's top edge lands, by rotation
// (clockwise): a page turned by 90 degrees has the picture's top at its right.
TEST_F(PostScript, RotatedPicturesTurnClockwise) {
    std::string ppm = "P6\n40 20\n255\n";
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ppm += std::string(3, static_cast<char>(y < 4 ? 128 : (x < 20 ? 0 : 255)));
    pc.dir().write("BAND.PPM", ppm);
    const std::pair<int, const char*> sides[] = {{0, "top"}, {90, "right"}, {180, "bottom"}, {270, "left"}};
    const char* const files[] = {"BAND.GIF", "BAND.BMP"};  // stored top first and bottom first
    std::string pages;  // every job as one page of one file, for a single rendering
    std::vector<std::string> commands;
    for (const char* file : files) {
        ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "BAND.PPM").string(), "-type", "TrueColor",
                                                  std::string(file) == "BAND.BMP" ? "BMP3:" + (pc.dir().path() / file).string()
                                                                                   : (pc.dir().path() / file).string()}));
        for (const auto& [rotation, side] : sides) {
            commands.push_back(std::string("/NC:\\") + file + " /OD2 /WL1 /WT1 /WR3 /WB2 /ROT" + std::to_string(rotation) +
                               " /PRC:\\OUT.PS");
            ASSERT_EQ(QV_PRANY(commands.back()), "00") << commands.back();
            pages += pc.dir().read("OUT.PS");
        }
    }
    pc.dir().write("PAGES.PS", pages);
    const auto rendered = render_pages("PAGES.PS", "pnggray", 36);
    ASSERT_EQ(rendered.size(), commands.size());
    for (std::size_t n = 0; n < rendered.size(); ++n) {
        const RgbPicture& page = rendered[n];
        const std::string& command = commands[n];
        // The box of the grey band and the box of everything printed.
        int band[4] = {page.height, -1, page.width, -1}, ink[4] = {page.height, -1, page.width, -1};
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const int v = page.rgb[static_cast<std::size_t>((y * page.width + x) * 3)];
                for (int* box : {ink, band}) {
                    if (box == band ? std::abs(v - 128) > 8 : v > 200) continue;
                    box[0] = std::min(box[0], y), box[1] = std::max(box[1], y);
                    box[2] = std::min(box[2], x), box[3] = std::max(box[3], x);
                }
            }
        ASSERT_GE(band[1], 0) << command;
        const std::string found = band[0] == ink[0] && band[1] < ink[1] && band[2] == ink[2] && band[3] == ink[3] ? "top"
                                  : band[1] == ink[1] && band[0] > ink[0] && band[2] == ink[2] && band[3] == ink[3] ? "bottom"
                                  : band[2] == ink[2] && band[3] < ink[3] && band[0] == ink[0] && band[1] == ink[1] ? "left"
                                  : band[3] == ink[3] && band[2] > ink[2] && band[0] == ink[0] && band[1] == ink[1] ? "right"
                                                                                                                 : "nowhere";
        EXPECT_EQ(found, sides[n % 4].second) << command;
    }
}

// The samples of the hex lines that follow the image operator.
std::vector<std::string> hex_lines(const std::string& ps, const std::string& after) {
    std::vector<std::string> lines;
    const std::size_t start = ps.find(after);
    if (start == std::string::npos) return lines;
    std::istringstream in(ps.substr(start + after.size()));
    for (std::string line; std::getline(in, line) && line != "grestore\r";) lines.push_back(line.substr(0, line.size() - 1));
    return lines;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

TEST_F(PostScript, OwnResolutionCarriesExactlyTheCropsPixels) {
    // A GIF (stored top first) of 216 distinct colours.
    std::string ppm = "P6\n36 12\n255\n";
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 36; ++x) {
            const int i = (y * 36 + x) % 216;
            ppm += std::string{static_cast<char>(i / 36 * 51), static_cast<char>(i / 6 % 6 * 51), static_cast<char>(i % 6 * 51)};
        }
    pc.dir().write("PIC.PPM", ppm);
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), (pc.dir().path() / "PIC.GIF").string()}));
    const auto picture = testing_support::decode_with_imagemagick(pc.dir().path() / "PIC.GIF");
    ASSERT_TRUE(picture);
    ASSERT_EQ(QV_PRANY("/NC:\\PIC.GIF /OD1 /IT2 /IB9 /IL5 /IR30 /PRC:\\OUT.PS"), "00");
    const std::string ps = pc.dir().read("OUT.PS");
    EXPECT_NE(ps.find("26 8 8 [26 0 0 -8 0 0]\r\n"), std::string::npos);
    const auto lines = hex_lines(ps, "true 3 colorimage\r\n");
    ASSERT_EQ(lines.size(), 8u * 3);
    for (int row = 0; row < 8; ++row)
        for (int channel = 0; channel < 3; ++channel) {
            std::vector<uint8_t> want;
            for (int x = 5; x <= 30; ++x) want.push_back(picture->rgb[static_cast<std::size_t>(((row + 2) * 36 + x) * 3 + channel)]);
            EXPECT_EQ(lines[static_cast<std::size_t>(row * 3 + channel)], hex(want)) << "row " << row << " channel " << channel;
        }
}

// ---- What every PostScript reader must accept ----

// The numbers after a "%%" comment's name, or nothing when it is missing.
std::vector<int> comment_numbers(const std::string& text, const std::string& name) {
    const std::size_t at = text.find(name);
    if (at == std::string::npos) return {};
    std::istringstream numbers(text.substr(at + name.size(), text.find('\n', at) - at - name.size()));
    std::vector<int> values;
    for (int v; numbers >> v;) values.push_back(v);
    return values;
}

// ---- At most one sample per dot of the picture's place ----

// Width and height of the image operator's line ("w h 8 [...]").
std::pair<int, int> image_size(const std::string& ps) {
    const std::size_t at = ps.find(" 8 [");
    if (at == std::string::npos) return {0, 0};
    std::istringstream numbers(ps.substr(ps.rfind('\n', at) + 1, at));
    std::pair<int, int> size;
    numbers >> size.first >> size.second;
    return size;
}

// A picture with no more pixels than its place has dots prints as it always did.
TEST_F(PostScript, SmallPicturesPrintAsBeforeByteForByte) {
    const uint8_t pixels[] = {0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0,
                              0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x40, 0x90, 0xC0, 0xC8, 0x64, 0x32};
    pc.dir().write("SMALL.PPM", "P6\n4 3\n255\n" + std::string(std::begin(pixels), std::end(pixels)));
    const std::string ppm = (pc.dir().path() / "SMALL.PPM").string();
    ASSERT_TRUE(testing_support::imagemagick({ppm, (pc.dir().path() / "SMALL.GIF").string()}));
    ASSERT_TRUE(testing_support::imagemagick({ppm, "-type", "TrueColor", "BMP3:" + (pc.dir().path() / "SMALL.BMP").string()}));
    ASSERT_EQ(QV_PRANY("/NC:\\SMALL.GIF /OD1 /WL1 /WT1 /WR3 /WB2 /PRC:\\OUT.PS"), "00");
    EXPECT_EQ(pc.dir().read("OUT.PS"),
              "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 72 649 167 720\r\n%%Pages: 1\r\n%%EndComments\r\n%%Page: 1 1\r\n"
              "gsave\r\n/#copies 1 def\r\n"
              "/rlen 4 string def\r\n/glen 4 string def\r\n/blen 4 string def\r\n72 720 translate\r\n95 71 scale\r\n"
              "4 3 8 [4 0 0 -3 0 0]\r\n{ currentfile rlen readhexstring pop }\r\n"
              "{ currentfile glen readhexstring pop }\r\n{ currentfile blen readhexstring pop }\r\n"
              "true 3 colorimage\r\n10FF0000\r\n2000FF00\r\n300000FF\r\n80FF00FF\r\n80FFFF00\r\n8000FFFF\r\n"
              "00FF40C8\r\n00FF9064\r\n00FFC032\r\ngrestore\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n");
    ASSERT_EQ(QV_PRANY("/NC:\\SMALL.BMP /OD2 /ROT90 /WL1 /WT1 /WR3 /WB2 /ES /PRC:\\OUT.PS"), "00");
    EXPECT_EQ(pc.dir().read("OUT.PS"),
              "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 73 649 126 720\r\n%%Pages: 1\r\n%%EndComments\r\n%%Page: 1 1\r\n"
              "gsave\r\n/#copies 1 def\r\n"
              "/rlen 4 string def\r\n/glen 4 string def\r\n/blen 4 string def\r\n73 720 translate\r\n53 71 scale\r\n"
              "-90 rotate\r\n4 3 8 [4 0 0 3 0 0]\r\n{ currentfile rlen readhexstring pop }\r\nimage\r\n"
              "00FF7D7C\r\n80E2B268\r\n1C4C961C\r\ngrestore\r\n");
}

// A BMP header with a grey palette of 16 and `data` as its RLE4 pixels.
std::string rle4_bmp(int32_t width, int32_t height, const std::string& data) {
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
        return out;
    };
    const uint32_t pixels_at = 14 + 40 + 64;
    std::string bmp = "BM" + le(pixels_at + static_cast<uint32_t>(data.size()), 4) + le(0, 4) + le(pixels_at, 4);
    bmp += le(40, 4) + le(static_cast<uint32_t>(width), 4) + le(static_cast<uint32_t>(height), 4) + le(1, 2) + le(4, 2);
    bmp += le(2, 4) + le(static_cast<uint32_t>(data.size()), 4) + le(2835, 4) + le(2835, 4) + le(16, 4) + le(0, 4);
    for (int i = 0; i < 16; ++i) bmp += std::string(3, static_cast<char>(i * 17)) + '\0';
    return bmp + data;
}

// Tiny files claiming huge pictures: the samples are the place's dots, the
// box is the place's, a picture whose data end early answers 13 and its
// image is still completed with blank rows, so the page ends and renders.
TEST_F(PostScript, TinyFilesClaimingHugePicturesSendOnlyTheirPlacesDots) {
    // Runs of two greys over five rows, then the end of the bitmap (00 01) or nothing.
    const std::string runs("\xFF\x12\xFF\x34\0\0\x80\x56\0\0\xFF\x78\0\0\x40\x9A\0\0", 18);
    const std::string ended = rle4_bmp(6409, 12547, runs + std::string("\0\1", 2));
    const std::string cut = rle4_bmp(6409, 12547, runs + "\x10\xBC");
    // 8000 x 8000, black and white, whose LZW data end after one code.
    const std::string gif("GIF89a\x40\x1F\x40\x1F\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\x40\x1F\x40\x1F\0\x02\x02\x44\x01\0;", 35);
    ASSERT_EQ(ended.size(), 138u);
    struct Case {
        const char* name;
        const std::string& bytes;
        const char* switches;
        const char* answer;
        std::pair<int, int> samples;
        std::vector<int> box;
    };
    const Case cases[] = {
        {"ENDED.BMP", ended, "/OD1 /WR1 /WB1", "00", {151, 296}, {0, 721, 36, 792}},
        {"CUT.BMP", cut, "/OD2 /WR1 /WB1", "13", {151, 296}, {0, 721, 36, 792}},
        {"HUGE.GIF", gif, "/OD1 /WR2 /WB2", "13", {597, 597}, {0, 649, 143, 792}},
        {"HUGE.GIF", gif, "/OD2 /LAN /WR2 /WB2", "13", {597, 597}, {0, 0, 143, 143}},
        {"HUGE.GIF", gif, "/OD2 /ROT270 /WR2 /WB2", "13", {597, 597}, {0, 648, 143, 791}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.switches);
        pc.dir().write(c.name, c.bytes);
        ASSERT_EQ(QV_PRANY(std::string("/NC:\\") + c.name + " " + c.switches + " /PRC:\\OUT.PS"), c.answer);
        const std::string ps = pc.dir().read("OUT.PS");
        EXPECT_LT(ps.size(), 3u << 20);
        EXPECT_EQ(image_size(ps), c.samples);
        EXPECT_EQ(comment_numbers(ps, "%%BoundingBox:"), c.box);
        const bool colour = std::string(c.switches).find("/OD1") != std::string::npos;
        const auto lines = hex_lines(ps, colour ? "colorimage\r\n" : "image\r\n");
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.samples.second * (colour ? 3 : 1)));
        EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.size() == static_cast<std::size_t>(2 * c.samples.first);
        }));
        EXPECT_TRUE(ps.ends_with("grestore\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n"));
        EXPECT_TRUE(render("OUT.PS", colour ? "png16m" : "pnggray", 10));
    }
}

// One axis wider than its place and the other not: only the wide one is
// reduced, by the stretch map (its last sample the crop's last pixel).
TEST_F(PostScript, EachAxisIsReducedOnItsOwn) {
    struct Case {
        int width, height;
        int sent_cols, sent_rows;
    };
    // A one-inch square window is 297 dots each way at 300 dpi.
    const Case cases[] = {{1000, 10, 297, 10}, {297, 10, 297, 10}, {10, 1000, 10, 297}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string pgm = "P5\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) pgm += static_cast<char>((x * 7 + y * 31) % 256);
        pc.dir().write("AXIS.PGM", pgm);
        ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "AXIS.PGM").string(), (pc.dir().path() / "AXIS.GIF").string()}));
        const auto picture = testing_support::decode_with_imagemagick(pc.dir().path() / "AXIS.GIF");
        ASSERT_TRUE(picture);
        ASSERT_EQ(QV_PRANY("/NC:\\AXIS.GIF /OD2 /SS /WR1 /WB1 /PRC:\\OUT.PS"), "00");
        const std::string ps = pc.dir().read("OUT.PS");
        EXPECT_EQ(image_size(ps), std::pair(c.sent_cols, c.sent_rows));
        const auto lines = hex_lines(ps, "image\r\n");
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.sent_rows));
        auto pick = [](int i, int sent, int pixels) { return i == sent - 1 ? pixels - 1 : i * pixels / sent; };
        for (int r = 0; r < c.sent_rows; ++r) {
            const int y = c.sent_rows == c.height ? r : r * c.height / c.sent_rows;
            std::vector<uint8_t> want;
            for (int i = 0; i < c.sent_cols; ++i)
                want.push_back(picture->rgb[static_cast<std::size_t>((y * c.width + pick(i, c.sent_cols, c.width)) * 3)]);
            ASSERT_EQ(lines[static_cast<std::size_t>(r)], hex(want)) << "row " << r;
        }
    }
}

// A photograph printed two inches wide sends its place's dots, and
// Ghostscript draws the picture ImageMagick's resize of it shows, whatever
// the rotation and through the reduced JPEG decode too.
TEST_F(PostScript, PhotoPrintedSmallIsReducedAndLooksTheSame) {
    const std::string source = (pc.dir().path() / "PHOTO.PNG").string();
    ASSERT_TRUE(testing_support::imagemagick(
        {"-size", "3000x4000", "gradient:black-white", "-rotate", "90", "-fill", "#D02020", "-draw",
         "rectangle 400,300 1600,1500", "-fill", "#2040C0", "-draw", "circle 3000,2000 3000,2700", "-fill", "#30C040",
         "-draw", "rectangle 2200,200 3800,900", "-type", "TrueColor", source}));
    ASSERT_TRUE(testing_support::imagemagick({source, "-type", "TrueColor", "BMP3:" + (pc.dir().path() / "PHOTO.BMP").string()}));
    ASSERT_TRUE(testing_support::imagemagick({source, "-quality", "92", (pc.dir().path() / "PHOTO.JPG").string()}));
    struct Job {
        const char* command;
        const char* turn;  // ImageMagick's rotation of the picture as it lies on the sheet
    };
    const Job jobs[] = {
        {"/NC:\\PHOTO.BMP /OD2 /WL1 /WT1 /WR3 /WB3", "0"},   {"/NC:\\PHOTO.BMP /OD1 /WL1 /WT1 /WR3 /WB3 /ROT90", "90"},
        {"/NC:\\PHOTO.JPG /OD1 /WL1 /WT1 /WR3 /WB3", "0"},   {"/NC:\\PHOTO.JPG /OD2 /LAN /WL1 /WT1 /WR3 /WB3", "-90"},
        {"/NC:\\PHOTO.BMP /OD1 /WL1 /WT1 /WR3 /WB3 /ROT180", "180"},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.command);
        ASSERT_EQ(QV_PRANY(std::string(job.command) + " /PRC:\\OUT.PS"), "00");
        const std::string ps = pc.dir().read("OUT.PS");
        const bool colour = std::string(job.command).find("/OD1") != std::string::npos;
        EXPECT_LT(ps.size(), 2u << 20);
        // Two inches at 300 dpi are 597 dots; 4:3 into them.
        EXPECT_EQ(image_size(ps), std::pair(597, 447));
        const auto box = comment_numbers(ps, "%%BoundingBox:");
        ASSERT_EQ(box.size(), 4u);
        const auto page = render("OUT.PS", colour ? "png16m" : "pnggray", 144);  // two pixels a point
        ASSERT_TRUE(page);
        const int left = box[0] * 2, top = (792 - box[3]) * 2, bw = (box[2] - box[0]) * 2, bh = (box[3] - box[1]) * 2;
        ASSERT_LE(left + bw, page->width);
        ASSERT_LE(top + bh, page->height);
        const std::string want_file = (pc.dir().path() / "WANT.PPM").string();
        ASSERT_TRUE(testing_support::imagemagick(
            {source, "-rotate", job.turn, "-resize", std::to_string(bw) + "x" + std::to_string(bh) + "!", want_file}));
        const auto want = testing_support::decode_with_imagemagick(want_file);
        ASSERT_TRUE(want);
        // Tolerance: the edges of the shapes, where the two samplings may
        // pick the neighbour, and the box's rounding to whole points.
        int off = 0;
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                const uint8_t* got = &page->rgb[static_cast<std::size_t>(((top + y) * page->width + left + x) * 3)];
                const uint8_t* p = &want->rgb[static_cast<std::size_t>((y * bw + x) * 3)];
                const int grey = (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100;
                for (int c = 0; c < 3; ++c)
                    if (std::abs(got[c] - (colour ? p[c] : grey)) > 16) {
                        ++off;
                        break;
                    }
            }
        EXPECT_LE(off, bw * bh / 40);
    }
}

TEST_F(PostScript, EveryRotationAndResolutionRendersInGhostscript) {
    pc.dir().write("PIC.PPM", block_ppm(24, 16));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), (pc.dir().path() / "PIC.GIF").string()}));
    struct Job {
        std::string command;
        const char* result;
    };
    std::vector<Job> jobs;
    for (const char* driver : {"/OD1", "/OD2"})
        for (int rotation : {0, 90, 180, 270, -90, -270, 45, 360, 450})
            jobs.push_back({std::string("/NC:\\PIC.GIF /WL1 /WT1 /WR3 /WB2 ") + driver + " /ROT" + std::to_string(rotation),
                            rotation % 90 == 0 && rotation >= 0 && rotation < 360 ? "00" : "16"});
    for (const char* dpi : {"75", "150", "600", "0", "-300"})
        for (const char* rotation : {"/ROT0", "/ROT270", "/ROT-90"}) {
            const bool printable = dpi[0] != '0' && dpi[0] != '-';
            jobs.push_back({std::string("/NC:\\PIC.GIF /WL1 /WT1 /WR1.5 /WB1.5 /OD2 /DPI") + dpi + " " + rotation,
                            !printable ? "71" : (rotation == std::string("/ROT-90") ? "16" : "00")});
        }
    std::string pages;
    int printed = 0;
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.command);
        pc.dir().write("OUT.PS", "");
        ASSERT_EQ(QV_PRANY(job.command + " /PRC:\\OUT.PS"), job.result);
        const std::string ps = pc.dir().read("OUT.PS");
        if (std::string(job.result) == "71") {
            EXPECT_EQ(ps, "") << "nothing printed";
            continue;
        }
        EXPECT_EQ(ps.find("--"), std::string::npos);
        EXPECT_EQ(ps.find("rotate") != std::string::npos,
                  std::string(job.result) == "00" && job.command.find("/ROT0") == std::string::npos);
        pages += ps;
        ++printed;
    }
    for (const char* rotation : {"/ROT90", "/ROT-90", "/ROT45", "/ROT360"}) {
        SCOPED_TRACE(rotation);
        ASSERT_EQ(QV_PSTEXT(std::string(rotation) + " /WL1 /WB2 /PRC:\\TEXT.PS /SText"), rotation == std::string("/ROT90") ? "00" : "16");
        const std::string ps = pc.dir().read("TEXT.PS");
        EXPECT_EQ(ps.find("rotate") != std::string::npos, rotation == std::string("/ROT90"));
        pages += ps;
        ++printed;
    }
    pc.dir().write("PAGES.PS", pages);
    EXPECT_EQ(render_pages("PAGES.PS", "pnggray", 10).size(), static_cast<std::size_t>(printed));
}

TEST_F(PostScript, EpsCropsToThePicturesBox) {
    pc.dir().write("PIC.PPM", block_ppm(48, 32));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), "-type", "TrueColor",
                                              "BMP3:" + (pc.dir().path() / "PIC.BMP").string()}));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), (pc.dir().path() / "PIC.GIF").string()}));
    for (const char* switches : {"/NC:\\PIC.GIF /OD2 /WL1 /WT2 /WR4 /WB5", "/NC:\\PIC.BMP /OD1 /WL0.5 /WT1 /WR3 /WB7",
                                 "/NC:\\PIC.GIF /OD2 /WL1 /WT2 /WR4 /WB5 /ROT90", "/NC:\\PIC.BMP /OD2 /WL1 /WT1 /WR3 /WB2 /ROT180",
                                 "/NC:\\PIC.GIF /OD1 /WL1 /WT2 /WR4 /WB5 /ROT270", "/NC:\\PIC.BMP /OD2 /LAN /WL1 /WT2 /WR4 /WB5",
                                 "/NC:\\PIC.GIF /OD2 /LAN", "/NC:\\PIC.GIF /OD1 /DPI150 /WL2 /WT3"}) {
        SCOPED_TRACE(switches);
        ASSERT_EQ(QV_PRANY(std::string(switches) + " /PRC:\\OUT.PS"), "00");
        const std::string ps = pc.dir().read("OUT.PS");
        EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0 EPSF-3.0\r\n", 0), 0u);
        const auto box = comment_numbers(ps, "%%BoundingBox:");
        ASSERT_EQ(box.size(), 4u);
        ASSERT_LT(box[0], box[2]);
        ASSERT_LT(box[1], box[3]);
        // Inside the letter sheet.
        EXPECT_GE(box[0], 0);
        EXPECT_GE(box[1], 0);
        EXPECT_LE(box[2], 612);
        EXPECT_LE(box[3], 792);
        // Ghostscript's own measure of what the page paints.
        const auto measured = testing_support::run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                                            "-sDEVICE=bbox", (pc.dir().path() / "OUT.PS").string()});
        ASSERT_EQ(measured.status, 0) << measured.err;
        const auto painted = comment_numbers(measured.err, "%%BoundingBox:");
        ASSERT_EQ(painted.size(), 4u) << measured.err;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(painted[i], box[i], 1) << i;
        // Cropped to its box, the page is the picture: inked to every edge.
        const auto page = render_cropped("OUT.PS", "png16m");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->width, box[2] - box[0]);
        EXPECT_EQ(page->height, box[3] - box[1]);
        // (Only the grey band's light end may be white.)
        auto white = [&](int x, int y) {
            const std::size_t at = static_cast<std::size_t>((y * page->width + x) * 3);
            return page->rgb[at] == 255 && page->rgb[at + 1] == 255 && page->rgb[at + 2] == 255;
        };
        int white_rows[2] = {0, 0}, white_columns[2] = {0, 0};
        for (int x = 0; x < page->width; ++x)
            for (int side : {0, 1}) white_rows[side] += white(x, side ? page->height - 1 : 0);
        for (int y = 0; y < page->height; ++y)
            for (int side : {0, 1}) white_columns[side] += white(side ? page->width - 1 : 0, y);
        for (int side : {0, 1}) {
            EXPECT_LT(white_rows[side], page->width / 2) << "edge row " << side;
            EXPECT_LT(white_columns[side], page->height / 2) << "edge column " << side;
        }
    }
}

// A grey frame around black, 40 x 30 pixels: three pixels wide, eight along the top.
std::string framed_ppm() {
    std::string bytes = "P6\n40 30\n255\n";
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) bytes += std::string(3, static_cast<char>(x < 3 || y < 8 || x >= 37 || y >= 27 ? 128 : 0));
    return bytes;
}

TEST_F(PostScript, LandscapePagesPrintWhole) {
    pc.dir().write("FRAME.PPM", framed_ppm());
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "FRAME.PPM").string(), (pc.dir().path() / "FRAME.GIF").string()}));
    for (const char* driver : {"/OD1", "/OD2"}) {
        SCOPED_TRACE(driver);
        // Stretched over the whole landscape page: 792 x 612 points, the sheet turned.
        ASSERT_EQ(QV_PRANY(std::string("/NC:\\FRAME.GIF /LAN /SS /PRC:\\OUT.PS ") + driver), "00");
        EXPECT_EQ(comment_numbers(pc.dir().read("OUT.PS"), "%%BoundingBox:"), (std::vector<int>{0, 0, 612, 792}));
        const auto page = render("OUT.PS", "png16m", 36);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->width, 306);
        ASSERT_EQ(page->height, 396);
        // The frame on all four sides of the sheet, black within: nothing fell off.
        auto grey_at = [&](int x, int y) { return page->rgb[static_cast<std::size_t>((y * page->width + x) * 3)]; };
        for (const auto& [x, y] : {std::pair{1, 198}, std::pair{304, 198}, std::pair{153, 1}, std::pair{153, 394}})
            EXPECT_NEAR(grey_at(x, y), 128, 8) << x << "," << y;
        EXPECT_LT(grey_at(153, 198), 20);
        // The picture's top (its wide band) lies along the sheet's left edge.
        EXPECT_NEAR(grey_at(60, 198), 128, 8);
        EXPECT_LT(grey_at(306 - 60, 198), 20);
    }
}

// ---- Encapsulated PostScript pass-through ----

TEST_F(PostScript, EpsFilesPassThroughUnchanged) {
    std::string body = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n";
    while (body.size() < 2048) body += "0 0 moveto 100 100 lineto stroke\n";
    body.resize(2048);  // a whole number of copy blocks
    const std::string tail = "\r\n%%EndDocument\r\ngrestore\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n";
    // The 100-point box fitted into the window from (1, 2) inches to the
    // sheet's edges: 5.4 times, its top-left at the window's.
    const std::string fitted = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 72 108 612 648\r\n%%Pages: 1\r\n%%EndComments\r\n"
                               "%%Page: 1 1\r\ngsave\r\n72 108 translate\r\n5.4 5.4 scale\r\n%%BeginDocument: drawing\r\n";
    // Cut before its box: drawn at its own size up from the window's lower-left corner.
    const std::string boxless = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 612 792\r\n%%Pages: 1\r\n%%EndComments\r\n"
                                "%%Page: 1 1\r\ngsave\r\n72 0 translate\r\n%%BeginDocument: drawing\r\n";
    for (std::size_t size : {std::size_t{2048}, std::size_t{2500}, std::size_t{30}}) {
        std::string file = body.substr(0, std::min(size, body.size()));
        file.resize(size, '%');
        pc.dir().write("DRAWING.EPS", file);
        // Named without its extension, through the LaserJet driver: the signature decides.
        ASSERT_EQ(QV_PRANY("/NC:\\DRAWING /OD0 /WL1 /WT2 /PRC:\\OUT.PS"), "00") << size;
        EXPECT_EQ(pc.dir().read("OUT.PS"), (size > 100 ? fitted : boxless) + file + tail) << size;
    }
    // /LAN: placed on the landscape page, which is laid across the sheet.
    pc.dir().write("DRAWING.EPS", body);
    ASSERT_EQ(QV_PRANY("/NC:\\DRAWING.EPS /LAN /WL1 /WT2 /PRC:\\OUT.PS"), "00");
    EXPECT_TRUE(pc.dir().read("OUT.PS").starts_with(
              "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 144 72 612 540\r\n%%Pages: 1\r\n%%EndComments\r\n%%Page: 1 1\r\n"
              "gsave\r\n612 0 translate\r\n90 rotate\r\n72 0 translate\r\n4.68 4.68 scale\r\n%%BeginDocument: drawing\r\n"
              "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n0 0 moveto 100 1"));
    // /ES: the file is the last drawing sent, and the page stays open.
    ASSERT_EQ(QV_PRANY("/NC:\\DRAWING.EPS /OD2 /ES /PRC:\\OUT.PS"), "00");
    EXPECT_TRUE(pc.dir().read("OUT.PS").ends_with(pc.dir().read("DRAWING.EPS") + "\r\n%%EndDocument\r\ngrestore\r\n"));
}

// A 200-point square, inked to its box, whose box does not start at the origin.
std::string square_drawing(const std::string& box_line) {
    return "%!PS-Adobe-3.0 EPSF-3.0\n" + box_line + "\n%%EndComments\n0 setgray 100 50 200 200 rectfill\n";
}

// The ink's box on a page rendered at `dpi`: left, top, right, bottom in pixels.
std::optional<std::array<int, 4>> ink_box(const RgbPicture& page) {
    std::array<int, 4> box{page.width, page.height, -1, -1};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.rgb[static_cast<std::size_t>((y * page.width + x) * 3)] < 128)
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    if (box[2] < 0) return std::nullopt;
    return box;
}

TEST_F(PostScript, EpsDrawingsLandInTheirWindow) {
    struct Case {
        const char* switches;
        const char* box_line;
        std::array<double, 4> inches;  // where the ink lands: left, top, right, bottom from the sheet's top-left
    };
    const Case cases[] = {
        // 2.5 x 2 inches: the square fits the height, 2 inches, at the window's top-left.
        {"/WL1 /WT2 /WR3.5 /WB4", "%%BoundingBox: 100 50 300 250", {1, 2, 3, 4}},
        // pixmate's window, the whole sheet less the printer's strips; the box deferred to the trailer.
        {"/WL0.25 /WT0.25 /WR8.25 /WB10.75", "%%BoundingBox: (atend)", {0.25, 0.25, 8.25, 8.25}},
        // Its own size (/SO), and stretched to the window (/SS); fractions of a point rounded outward.
        {"/WL1 /WT1 /SO", "%%BoundingBox: 99.5 50 300 250.2", {1 + 1 / 72.0, 1 + 1 / 72.0, 1 + 201 / 72.0, 1 + 201 / 72.0}},
        {"/WL1 /WT1 /WR2 /WB4 /SS", "%%BoundingBox: 100 50 300 250", {1, 1, 2, 4}},
        // /LAN: the window on the landscape page, which lies across the sheet, its top along the sheet's left.
        {"/LAN /WL1 /WT2 /WR3 /WB4", "%%BoundingBox: 100 50 300 250", {2, 11 - 3, 4, 11 - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        std::string drawing = square_drawing(c.box_line);
        if (std::string(c.box_line).find("atend") != std::string::npos) drawing += "%%Trailer\n%%BoundingBox: 100 50 300 250\n%%EOF\n";
        pc.dir().write("SQUARE.EPS", drawing);
        ASSERT_EQ(QV_PRANY(std::string("/NC:\\SQUARE.EPS /OD2 /PRC:\\OUT.PS ") + c.switches), "00");
        constexpr int dpi = 100;
        const auto page = render("OUT.PS", "pnggray", dpi);
        ASSERT_TRUE(page);
        const auto ink = ink_box(*page);
        ASSERT_TRUE(ink);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR((*ink)[i], c.inches[i] * dpi, 1.0) << i;
        // The output's box is where the ink lands (in points from the sheet's bottom-left).
        const auto box = comment_numbers(pc.dir().read("OUT.PS"), "%%BoundingBox:");
        ASSERT_EQ(box.size(), 4u);
        const std::array<double, 4> expected{c.inches[0] * 72, (11 - c.inches[3]) * 72, c.inches[2] * 72, (11 - c.inches[1]) * 72};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(box[i], expected[i], 1.0) << i;
        // Cropped to its box, the page is the drawing's place.
        const auto cropped = render_cropped("OUT.PS", "pnggray");
        ASSERT_TRUE(cropped);
        EXPECT_EQ(cropped->width, box[2] - box[0]);
        EXPECT_EQ(cropped->height, box[3] - box[1]);
    }
}

void expect_document_structure(const std::string& ps, int pages);

// A drawing that gives no box of some area is drawn at its own size up from
// the window's lower-left corner, and may reach anywhere on the sheet.
TEST_F(PostScript, EpsDrawingsWithoutABoxStartAtTheWindowsLowerLeft) {
    for (const char* line : {"%%BoundingBox: 0 0 0 0", "%%BoundingBox: 0 0 100", "%%BoundingBox: 0 0 100 100 100",
                             "%%BoundingBox: 0 0 1e3 100", "%%BoundingBox: 0 0 100001 100", "%%BoundingBox: 300 0 100 100",
                             "%%BoundingBox: (atend)", "%%BoundingBox:0 0 x 100"}) {
        SCOPED_TRACE(line);
        pc.dir().write("SQUARE.EPS", square_drawing(line));
        ASSERT_EQ(QV_PRANY("/NC:\\SQUARE.EPS /OD2 /WL1 /WT1 /WR4 /WB4 /PRC:\\OUT.PS"), "00");
        const std::string ps = pc.dir().read("OUT.PS");
        EXPECT_EQ(comment_numbers(ps, "%%BoundingBox:"), (std::vector<int>{0, 0, 612, 792}));
        EXPECT_NE(ps.find("%%Page: 1 1\r\ngsave\r\n72 505 translate\r\n%%BeginDocument: drawing\r\n"), std::string::npos);
        expect_document_structure(ps, 1);
    }
}

TEST_F(PostScript, OnlyThePostScriptSignatureIsPassedThrough) {
    const std::pair<const char*, bool> cases[] = {
        {"%!PS", true}, {"%!P", true}, {"%!", false}, {"%X!PS", false}, {"%%!P", false}, {"", false}};
    for (const auto& [content, accepted] : cases) {
        pc.dir().write("FILE.EPS", content);
        EXPECT_EQ(eps_probe("C:\\FILE.EPS"), accepted) << content;
        EXPECT_EQ(QV_PRANY("/NC:\\FILE.EPS /PRC:\\OUT.PS"), accepted ? "00" : "13") << content;
    }
    // ".eps" is tried only for a name without an extension.
    pc.dir().write("PLAIN.EPS", "%!PS");
    EXPECT_TRUE(eps_probe("C:\\PLAIN"));
    EXPECT_FALSE(eps_probe("C:\\PLAIN.X"));
    EXPECT_FALSE(eps_probe("C:\\NONE"));
}

TEST_F(PostScript, EpsOutputThatCannotBeOpenedIs60) {
    pc.dir().write("FILE.EPS", "%!PS\n");
    EXPECT_EQ(QV_PRANY("/NC:\\FILE.EPS /PRC:\\NOFOLDER\\OUT.PS"), "60");
}

// ---- What a spooler reads ----

// The structure comments of the outermost document (embedded ones left
// aside): a header up to %%EndComments, `pages` pages numbered in order, and
// after the last showpage the trailer and %%EOF.
void expect_document_structure(const std::string& ps, int pages) {
    std::istringstream lines(ps);
    std::string line, last;
    int depth = 0, page_comments = 0, showpages = 0;
    bool header = true, trailer = false;
    std::optional<int> pages_comment;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        last = line;
        if (line.starts_with("%%BeginDocument")) ++depth;
        if (line.starts_with("%%EndDocument")) --depth;
        ASSERT_GE(depth, 0);
        if (depth > 0 || line.starts_with("%%EndDocument")) continue;
        if (header && line.starts_with("%%Pages: ")) pages_comment = std::stoi(line.substr(9));
        if (line == "%%EndComments") header = false;
        if (line.starts_with("%%Page: ")) {
            EXPECT_FALSE(header || trailer) << line;
            ++page_comments;
            EXPECT_EQ(line, "%%Page: " + std::to_string(page_comments) + " " + std::to_string(page_comments));
        }
        if (line == "showpage") {
            EXPECT_FALSE(trailer);
            ++showpages;
        }
        if (line == "%%Trailer") trailer = true;
    }
    EXPECT_TRUE(ps.starts_with("%!PS-Adobe-3.0"));
    EXPECT_EQ(depth, 0);
    EXPECT_FALSE(header) << "no %%EndComments";
    EXPECT_EQ(pages_comment, pages);
    EXPECT_EQ(page_comments, pages);
    EXPECT_EQ(showpages, pages);
    EXPECT_TRUE(trailer);
    EXPECT_EQ(last, "%%EOF");
}

class Spooled : public PostScript {
protected:
    // The pages that CUPS's pstops makes of a file for `copies` copies, as
    // Ghostscript renders them.
    std::size_t spooled_pages(const std::filesystem::path& file, int copies) {
        const auto run = testing_support::run_program({pstops, "1", "user", "title", std::to_string(copies), "", file.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        pc.dir().write("SPOOLED.PS", run.out);
        return render_pages("SPOOLED.PS", "pnggray", 10).size();
    }
    void expect_pages_and_copies(const std::filesystem::path& file) {
        EXPECT_EQ(spooled_pages(file, 1), 1u);
        EXPECT_EQ(spooled_pages(file, 2), 2u);
    }
    void SetUp() override {
        if (!std::filesystem::exists(pstops)) GTEST_SKIP() << pstops << " is missing (package cups-core-drivers)";
    }
    static constexpr const char* pstops = "/usr/lib/cups/filter/pstops";
};

TEST_F(Spooled, EveryKindOfPostScriptIsOnePageAndTakesCopies) {
    pc.dir().write("PIC.PPM", block_ppm(24, 16));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), (pc.dir().path() / "PIC.GIF").string()}));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), "-monochrome", (pc.dir().path() / "BW.GIF").string()}));
    pc.dir().write("SQUARE.EPS", square_drawing("%%BoundingBox: 100 50 300 250"));
    const std::pair<const char*, std::string> jobs[] = {
        {"grey", "/NC:\\PIC.GIF /OD2 /WL1 /WT1 /WR3 /WB2"},
        {"colour", "/NC:\\PIC.GIF /OD1 /ROT90 /WL1 /WT1 /WR3 /WB2"},
        {"black and white", "/NC:\\BW.GIF /OD2 /LAN"},
        {"EPS pass-through", "/NC:\\SQUARE.EPS /OD2 /WL1 /WT1 /WR3 /WB3"},
        {"text", ""},
    };
    for (const auto& [kind, command] : jobs) {
        SCOPED_TRACE(kind);
        if (command.empty())
            ASSERT_EQ(QV_PSTEXT("/WL1 /WB2 /PRC:\\OUT.PS /SA line of text"), "00");
        else
            ASSERT_EQ(QV_PRANY(command + " /PRC:\\OUT.PS"), "00");
        expect_document_structure(pc.dir().read("OUT.PS"), 1);
        expect_pages_and_copies(pc.dir().path() / "OUT.PS");
    }
}

// Jobs without a page end and the page ended later (QV_PREJECT) reach the
// spooler as one page: each later piece goes into the open page.
TEST(SpooledStream, OnePageMadeOfSeveralJobs) {
    ScratchDir out;
    const auto prn = out.path() / "PRN.PS";
    TestMachine pc{{"PIXMATE_PRN", prn.string()}};
    pc.dir().write("PIC.PPM", block_ppm(24, 16));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), (pc.dir().path() / "PIC.GIF").string()}));
    pc.dir().write("SQUARE.EPS", square_drawing("%%BoundingBox: 100 50 300 250"));
    struct Ending {
        const char* what;
        bool by_reject;
    };
    for (const Ending ending : {Ending{"QV_PREJECT", true}, Ending{"a last job with its page end", false}}) {
        SCOPED_TRACE(ending.what);
        std::filesystem::remove(prn);
        // A page left open in a file of its own is no page of the printer's.
        ASSERT_EQ(QV_PRANY("/NC:\\PIC.GIF /OD2 /ES /PRC:\\OPEN.PS"), "00");
        ASSERT_EQ(QV_PRANY("/NC:\\PIC.GIF /OD2 /ES /WL1 /WT1 /WR3 /WB2"), "00");
        ASSERT_EQ(QV_PSTEXT("/ES /WL1 /WB4 /STitle"), "00");
        ASSERT_EQ(QV_PRANY(std::string("/NC:\\SQUARE.EPS /OD2 /WL4 /WT5 /WR6 /WB7") + (ending.by_reject ? " /ES" : "")), "00");
        if (ending.by_reject) {
            ASSERT_EQ(QV_PREJECT("/OD2"), "00");
        }
        ASSERT_EQ(QV_PRFLUSH(""), "00");
        const std::string ps = testing_support::read_file(prn);
        expect_document_structure(ps, 1);
        // Ghostscript prints it as one page with all three on it.
        pc.dir().write("PRN.PS", ps);
        ASSERT_EQ(QV_PRANY("/NC:\\PIC.GIF /OD2 /WL1 /WT1 /WR3 /WB2 /PRC:\\ALONE.PS"), "00");
        EXPECT_EQ(ps.find("%%Page:"), pc.dir().read("ALONE.PS").find("%%Page:")) << "begins as a job alone";
        ASSERT_EQ(ps.find("%%Page:", ps.find("%%Page:") + 1), std::string::npos);
        if (std::filesystem::exists("/usr/lib/cups/filter/pstops")) {
            for (int copies : {1, 2}) {
                const auto run = testing_support::run_program(
                    {"/usr/lib/cups/filter/pstops", "1", "user", "title", std::to_string(copies), "", prn.string()});
                ASSERT_EQ(run.status, 0) << run.err;
                pc.dir().write("SPOOLED.PS", run.out);
                const auto rendered = testing_support::run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                                                    "-sDEVICE=pnggray", "-r10",
                                                                    "-sOutputFile=" + (out.path() / "P%d.PNG").string(),
                                                                    (pc.dir().path() / "SPOOLED.PS").string()});
                ASSERT_EQ(rendered.status, 0) << rendered.err;
                EXPECT_TRUE(std::filesystem::exists(out.path() / ("P" + std::to_string(copies) + ".PNG")));
                EXPECT_FALSE(std::filesystem::exists(out.path() / ("P" + std::to_string(copies + 1) + ".PNG")));
                for (int n = 1; n <= 3; ++n) std::filesystem::remove(out.path() / ("P" + std::to_string(n) + ".PNG"));
            }
        }
    }
}

// What follows an EPS drawing on an open page is placed as if the drawing
// were not there: the drawing's own placing stays inside it.
TEST(SpooledStream, AfterAnEpsDrawingThePagePlacesAsBefore) {
    ScratchDir out;
    const auto prn = out.path() / "PRN.PS";
    TestMachine pc{{"PIXMATE_PRN", prn.string()}};
    pc.dir().write("PIC.PPM", std::string("P6\n24 16\n255\n") + std::string(24 * 16 * 3, '\0'));
    ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "PIC.PPM").string(), (pc.dir().path() / "PIC.GIF").string()}));
    pc.dir().write("SQUARE.EPS", square_drawing("%%BoundingBox: 100 50 300 250"));
    const std::string picture = "/NC:\\PIC.GIF /OD2 /WL1 /WT1 /WR3 /WB2";
    ASSERT_EQ(QV_PRANY(picture + " /PRC:\\ALONE.PS"), "00");
    ASSERT_EQ(QV_PRANY("/NC:\\SQUARE.EPS /OD2 /WL5 /WT6 /WR7 /WB8 /ES"), "00");
    ASSERT_EQ(QV_PRANY(picture), "00");
    ASSERT_EQ(QV_PRFLUSH(""), "00");
    // The ink of the sheet's top five inches (20 dpi), where only the picture is.
    auto picture_ink = [&](const std::filesystem::path& ps) -> std::optional<std::array<int, 4>> {
        const auto png = out.path() / "PAGE.PNG";
        const auto run = testing_support::run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                                       "-sPAPERSIZE=letter", "-sDEVICE=pnggray", "-r20",
                                                       "-sOutputFile=" + png.string(), ps.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        auto page = testing_support::decode_with_imagemagick(png);
        if (!page) return std::nullopt;
        page->height = std::min(page->height, 100);
        page->rgb.resize(static_cast<std::size_t>(page->width * page->height * 3));
        return ink_box(*page);
    };
    const auto alone = picture_ink(pc.dir().path() / "ALONE.PS");
    ASSERT_TRUE(alone);
    EXPECT_EQ(picture_ink(prn), alone);
}

// A picture smaller than a point printed one to one still has a box of a
// point each way, which Ghostscript crops to.
TEST_F(PostScript, PicturesSmallerThanAPointHaveABox) {
    for (const auto& [size, pixels] : {std::pair{"1 1", std::string(3, '\0')}, std::pair{"2 1", std::string(6, '\0')}}) {
        SCOPED_TRACE(size);
        pc.dir().write("TINY.PPM", std::string("P6\n") + size + "\n255\n" + pixels);
        ASSERT_TRUE(testing_support::imagemagick({(pc.dir().path() / "TINY.PPM").string(), (pc.dir().path() / "TINY.GIF").string()}));
        for (const char* driver : {"/OD1", "/OD2"}) {
            ASSERT_EQ(QV_PRANY(std::string("/NC:\\TINY.GIF /SO /WL1 /WT1 /PRC:\\OUT.PS ") + driver), "00");
            const auto box = comment_numbers(pc.dir().read("OUT.PS"), "%%BoundingBox:");
            ASSERT_EQ(box.size(), 4u);
            EXPECT_GE(box[2] - box[0], 1);
            EXPECT_GE(box[3] - box[1], 1);
            const auto page = render_cropped("OUT.PS", "pnggray");
            ASSERT_TRUE(page);
            EXPECT_EQ(page->width, box[2] - box[0]);
            EXPECT_EQ(page->height, box[3] - box[1]);
        }
    }
}

// ---- QV_PSTEXT ----

struct ColourCase {
    const char* command;
    TextRgb rgb;
    const char* line;
};

TEST_F(PostScript, TextColours) {
    const ColourCase cases[] = {
        {"/T15", {255, 255, 255}, ".99 .99 .99"},
        {"/T0", {0, 0, 0}, ".00 .00 .00"},
        {"/T9", {87, 87, 255}, ".33 .33 .99"},
        {"/T12", {255, 87, 87}, ".99 .33 .33"},
        {"/T7", {168, 168, 168}, ".65 .65 .65"},
        {"/T224", {255, 0, 0}, ".99 .00 .00"},  // RRRGGGBB: the bits repeated
        {"/T74", {73, 73, 170}, ".28 .28 .66"},
        {"/T26", {0, 219, 170}, ".00 .85 .66"},
        {"/HSV120:1:1", {0, 255, 0}, ".00 .99 .00"},
        {"/HSV0:0:0.5", {127, 127, 127}, ".49 .49 .49"},
        {"/HSV30:1:1", {255, 127, 0}, ".99 .49 .00"},
        {"/HSV240:0.5:0.8", {102, 102, 204}, ".39 .39 .79"},
        {"/HSV300:1:1", {255, 0, 255}, ".99 .00 .99"},
        {"/HSV360:1:1", {255, 0, 0}, ".99 .00 .00"},
        {"/HSV480:1:1", {0, 255, 0}, ".00 .99 .00"},   // beyond a turn: modulo 360
        {"/HSV-240:1:1", {0, 255, 0}, ".00 .99 .00"},  // below none: modulo 360
        {"/HSV120", {0, 0, 0}, ".00 .00 .00"},         // saturation and value not reached stay 0
        {"/HSV0:0:2", {255, 255, 255}, ".99 .99 .99"},  // a value above 1 is full strength
    };
    for (const ColourCase& c : cases) {
        TextJob job;
        parse_text_switches(job, std::string(c.command) + " /Sx");
        const TextRgb rgb = text_rgb(job);
        EXPECT_EQ(rgb.red, c.rgb.red) << c.command;
        EXPECT_EQ(rgb.green, c.rgb.green) << c.command;
        EXPECT_EQ(rgb.blue, c.rgb.blue) << c.command;
        ASSERT_EQ(QV_PSTEXT(std::string(c.command) + " /PRC:\\TEXT.PS /Sx"), "00") << c.command;
        EXPECT_NE(pc.dir().read("TEXT.PS").find("gsave\r\n" + std::string(c.line) + " setrgbcolor\r\n"), std::string::npos)
            << c.command;
    }
}

TEST_F(PostScript, TextPageByteForByte) {
    ASSERT_EQ(QV_PSTEXT("/WL1 /WB2.5 /fpt20 /FNTimes-Roman /ROT90 /T12 /PRC:\\TEXT.PS /STextA(B)"), "00");
    EXPECT_EQ(pc.dir().read("TEXT.PS"),
              "%!PS-Adobe-3.0\r\n"
              "%%Pages: 1\r\n"
              "%%EndComments\r\n"
              "%%Page: 1 1\r\n"
              "gsave\r\n"
              ".99 .33 .33 setrgbcolor\r\n"
              "/Times-Roman findfont\r\n"
              "20 scalefont setfont\r\n"
              "72 612 moveto\r\n"
              "-90 rotate\r\n"
              "(TextA\\(B\\)) show\r\n"
              "grestore\r\n"
              "showpage\r\n"
              "%%Trailer\r\n"
              "%%EOF\r\n");
    // The text takes every remaining character, and /ES, legal paper and the defaults.
    ASSERT_EQ(QV_PSTEXT("/PS3 /ES /PRC:\\TEXT.PS /S a/b, c\\d /T3"), "00");
    EXPECT_EQ(pc.dir().read("TEXT.PS"),
              "%!PS-Adobe-3.0\r\n%%Pages: 1\r\n%%EndComments\r\n%%Page: 1 1\r\ngsave\r\n.00 .00 .00 setrgbcolor\r\n/Helvetica findfont\r\n"
              "12 scalefont setfont\r\n0 1008 moveto\r\n( a/b\\, c\\\\d /T3) show\r\ngrestore\r\n");
}

struct TextResultCase {
    std::string command;
    const char* result;
    bool written;
};

TEST_F(PostScript, TextPageResults) {
    const TextResultCase cases[] = {
        {"/T1", "71", false},                 // no /S
        {"/PS7 /Sx", "19", true},             // unknown paper: letter size
        {"/WL-1 /Sx", "71", true},            // negative position: 0
        {"/Q /Sx", "71", true},               // unknown switch: the page is still written
        {"/ROT45 /Sx", "16", true},           // a rotation PostScript pages do not take: 0
        {"/ROT-90 /Sx", "16", true},
        {"/EX /Sx", "71", true},
        {"/HX /Sx", "71", true},
        {"/WX /Sx", "71", true},
        {"/PX /Sx", "71", true},
        {"/FX /RX /FPX /V /Sx", "00", true},  // ignored and accepted switches
        {"/S" + std::string(300, 'a'), "71", false},  // longer than 255 characters
    };
    for (const TextResultCase& c : cases) {
        pc.dir().write("TEXT.PS", "");
        EXPECT_EQ(QV_PSTEXT("/PRC:\\TEXT.PS " + c.command), c.result) << c.command;
        EXPECT_EQ(!pc.dir().read("TEXT.PS").empty(), c.written) << c.command;
    }
    EXPECT_EQ(QV_PSTEXT("/PRC:\\NOFOLDER\\T.PS /Sx"), "60");
    TextJob job;
    parse_text_switches(job, "/WL-1 /S" + std::string(200, 'z'));
    EXPECT_EQ(job.text_length, 125);
}

TEST_F(PostScript, TextPageRendersInGhostscript) {
    ASSERT_EQ(QV_PSTEXT("/WL1 /WB2 /FPT40 /HSV200:0.8:0.9 /PRC:\\TEXT.PS /SPrinted (text), \\ and all"), "00");
    const auto page = render("TEXT.PS", "png16m", 72);
    ASSERT_TRUE(page);
    // Ink below the baseline's left end and nowhere near the page's bottom.
    int inked = 0;
    for (int y = 100; y < 150; ++y)
        for (int x = 72; x < 400; ++x) inked += page->rgb[static_cast<std::size_t>((y * page->width + x) * 3)] < 200;
    EXPECT_GT(inked, 200);
}

}  // namespace
}  // namespace engine
