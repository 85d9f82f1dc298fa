// A picture larger than its window, shown size to size from a place inside
// it (the source rectangle switches /IT /IB /IL /IR): the window holds the
// picture's pixels as the picture is shown, from that place, however its file
// stores the rows (bottom row first, or turned by an orientation tag).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jobs/entries.h"
#include "engine/jobs/readers.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::decode_with_imagemagick;
using testing_support::first_difference;
using testing_support::imagemagick;
using testing_support::RgbPicture;
using testing_support::TestMachine;

constexpr int picture_width = 240;
constexpr int picture_height = 160;
constexpr int window_width = 100;
constexpr int window_height = 80;

// Colours that differ from pixel to pixel in both directions, in blocks a
// JPEG keeps: a place one pixel off shows other pixels.
std::string pattern_ppm() {
    std::string ppm = "P6\n" + std::to_string(picture_width) + " " + std::to_string(picture_height) + "\n255\n";
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            ppm += static_cast<char>(x / 8 * 8);
            ppm += static_cast<char>(y / 8 * 12);
            ppm += static_cast<char>((x / 16 + y / 16) % 2 ? 200 : 40);
        }
    return ppm;
}

RgbPicture part_of(const RgbPicture& picture, int left, int top, int width, int height) {
    RgbPicture part{width, height, {}};
    for (int y = top; y < top + height; ++y) {
        auto row = picture.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * picture.width + left) * 3;
        part.rgb.insert(part.rgb.end(), row, row + width * 3);
    }
    return part;
}

struct Stored {
    const char* name;
    const char* what;
};

// The pattern as drive C:'s `name`: a bottom-up BMP from netpbm, a TGA whose
// rows start at the bottom, a GIF, or JPEGs that their orientation tag turns.
bool write_picture(TestMachine& pc, const std::string& name) {
    const auto source = pc.dir().write("PATTERN.PPM", pattern_ppm());
    const auto path = pc.dir().path() / name;
    if (name == "UP.BMP") {
        auto made = testing_support::run_program({"/usr/bin/ppmtobmp", "-bpp", "24", source.string()});
        if (made.status != 0) return false;
        pc.dir().write(name, made.out);
        return true;
    }
    if (name == "UP.TGA") return imagemagick({source.string(), "-orient", "BottomLeft", path.string()});
    if (name == "TOP.GIF") return imagemagick({source.string(), "-colors", "256", path.string()});
    // A JPEG of the pattern turned the other way, so that its tag shows it upright.
    const int orientation = name == "TURNED.JPG" ? 6 : 3;
    const auto stored = pc.dir().path() / "STORED.JPG";
    if (!imagemagick({source.string(), "-rotate", orientation == 6 ? "-90" : "180", "-quality", "95",
                      stored.string()}))
        return false;
    pc.dir().write(name, testing_support::with_orientation(testing_support::read_file(stored), orientation));
    return true;
}

// The picture as shown: ImageMagick's decode, turned upright by its tag.
std::optional<RgbPicture> shown_picture(TestMachine& pc, const std::string& name) {
    const auto upright = pc.dir().path() / "UPRIGHT.PPM";
    if (!imagemagick({(pc.dir().path() / name).string(), "-auto-orient", "-depth", "8", upright.string()}))
        return std::nullopt;
    return decode_with_imagemagick(upright);
}

TEST(PannedView, TheWindowShowsThePictureAsShownFromThePlaceGiven) {
    const Stored pictures[] = {
        {"UP.BMP", "bottom row first"},
        {"UP.TGA", "bottom row first"},
        {"TOP.GIF", "top row first"},
        {"TURNED.JPG", "turned a quarter by its tag"},
        {"UPSIDE.JPG", "upside down by its tag"},
    };
    struct Place {
        int left, top;
    };
    const Place places[] = {{0, 0}, {37, 51}, {picture_width - window_width, picture_height - window_height}};
    for (const Stored& stored : pictures) {
        SCOPED_TRACE(std::string(stored.name) + ", " + stored.what);
        TestMachine pc;
        ASSERT_TRUE(write_picture(pc, stored.name));
        const auto want = shown_picture(pc, stored.name);
        ASSERT_TRUE(want);
        ASSERT_EQ(want->width, picture_width);
        ASSERT_EQ(want->height, picture_height);
        for (const Place& at : places) {
            const std::string top = std::to_string(at.top), left = std::to_string(at.left);
            // The whole rectangle of the window, and the place alone (the
            // rectangle then runs to the picture's edges, beyond the window).
            const std::vector<std::string> rectangles = {
                " /IT" + top + " /IB" + std::to_string(at.top + window_height - 1) + " /IL" + left + " /IR" +
                    std::to_string(at.left + window_width - 1),
                " /IT" + top + " /IL" + left,
            };
            for (const std::string& rectangle : rectangles) {
                SCOPED_TRACE(rectangle);
                EXPECT_EQ(QV_ANY("/N" + std::string(stored.name) + " /SO /PF /M71 /WR99 /WB79" + rectangle),
                          "00000000");
                const RgbPicture got =
                    testing_support::screen_top_left(pc->render(), window_width, window_height);
                EXPECT_EQ(first_difference(got, part_of(*want, at.left, at.top, window_width, window_height)), "");
            }
        }
    }
}

// The BMP and TGA above are stored bottom row first, which is what the test
// is about.
TEST(PannedView, ThePicturesAboveAreStoredBottomRowFirst) {
    const struct {
        const char* name;
        int16_t format;
    } stored[] = {{"UP.BMP", format_bmp}, {"UP.TGA", format_tga}};
    for (const auto& picture : stored) {
        SCOPED_TRACE(picture.name);
        TestMachine pc;
        ASSERT_TRUE(write_picture(pc, picture.name));
        ImageHeader header{};
        ASSERT_TRUE(testing_support::read_picture(*reader_for_format(picture.format), picture.name, &header));
        EXPECT_EQ(header.bottom_up, 1);
    }
}

}  // namespace
}  // namespace engine
