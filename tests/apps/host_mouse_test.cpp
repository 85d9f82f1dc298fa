// The hosts' pointer input: window points and terminal cells to the pixels of
// the picture shown, and the terminal's mouse reports.
#include <gtest/gtest.h>

#include <string>

#include "host/sdl_mouse.h"
#include "host/term_keys.h"
#include "host/term_mouse.h"
#include "host/typed_char.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace host {
namespace {

TEST(SdlMouse, WindowPointsBecomePicturePixels) {
    struct Case {
        int x, y;
        WindowGeometry window;
        int picture_width, picture_height;
        PicturePoint expected;
    };
    const Case cases[] = {
        // 640 x 480 shown twice as large in a 1280 x 960 window.
        {0, 0, {1280, 960, 1280, 960}, 640, 480, {0, 0}},
        {1279, 959, {1280, 960, 1280, 960}, 640, 480, {639, 479}},
        {641, 301, {1280, 960, 1280, 960}, 640, 480, {320, 150}},
        // A wider window: the picture is centred with bars left and right.
        {100, 10, {1600, 960, 1600, 960}, 640, 480, {0, 5}},
        {260, 10, {1600, 960, 1600, 960}, 640, 480, {50, 5}},
        {1590, 10, {1600, 960, 1600, 960}, 640, 480, {639, 5}},
        // A high-density screen: twice as many output pixels as window points.
        {320, 240, {640, 480, 1280, 960}, 640, 480, {320, 240}},
        // The text picture in a window that shows it once.
        {719, 399, {720, 400, 720, 400}, 720, 400, {719, 399}},
        // Nothing to point at.
        {10, 10, {0, 0, 0, 0}, 640, 480, {0, 0}},
        {10, 10, {640, 480, 640, 480}, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " in " + std::to_string(c.window.window_width));
        EXPECT_EQ(window_to_picture(c.x, c.y, c.window, c.picture_width, c.picture_height), c.expected);
    }
    EXPECT_EQ(driver_button_bit(1), 0x01);
    EXPECT_EQ(driver_button_bit(3), 0x02);
    EXPECT_EQ(driver_button_bit(2), 0x04);
    EXPECT_EQ(driver_button_bit(4), 0x00);
}

TEST(TermMouse, SgrReports) {
    struct Case {
        const char* parameters;
        char final_byte;
        std::optional<SgrMouseReport> expected;
    };
    const Case cases[] = {
        {"<0;10;5", 'M', SgrMouseReport{0, 10, 5, false}},
        {"<2;1;1", 'm', SgrMouseReport{2, 1, 1, true}},
        {"<32;200;60", 'M', SgrMouseReport{32, 200, 60, false}},
        {"<0;0;0", 'M', SgrMouseReport{0, 1, 1, false}},
        {"<0;99999999;5", 'M', SgrMouseReport{0, 99999, 5, false}},
        {"<0;10;5", 'A', std::nullopt},
        {"0;10;5", 'M', std::nullopt},
        {"<0;10", 'M', std::nullopt},
        {"<0;10;5;7", 'M', std::nullopt},
        {"<;10;5", 'M', std::nullopt},
        {"<0;1x;5", 'M', std::nullopt},
        {"<", 'M', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(sgr_mouse_report(c.parameters, c.final_byte), c.expected);
    }
}

TEST(TermMouse, ReportsComeOutOfTheKeyDecoderAndButtonsAreFollowed) {
    TermKeyDecoder decoder;
    for (char32_t c : decode_utf8("a\x1b[<0;3;4M\x1b[<32;5;6M\x1b[<2;5;6M\x1b[<0;7;8m\x1b[<64;1;1M\x1b[<2;9;9mb"))
        decoder.character(c);
    decoder.flush();
    EXPECT_EQ(decoder.take_keys().size(), 2u);
    const std::vector<SgrMouseReport> reports = decoder.take_mouse_reports();
    // Left pressed, moved, right pressed, left released, the wheel, right released.
    const uint8_t expected[] = {0x01, 0x01, 0x03, 0x02, 0x02, 0x00};
    ASSERT_EQ(reports.size(), std::size(expected));
    TermMouseButtons buttons;
    for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(buttons.apply(reports[i]), expected[i]) << i;
    EXPECT_EQ(reports[2], (SgrMouseReport{2, 5, 6, false}));
}

TEST(TermMouse, CellsStandForTheMiddleOfTheirPixels) {
    // The text page: 80 x 25 cells over the 720 x 400 text picture.
    EXPECT_EQ(cell_to_picture(1, 1, 80, 25, 720, 400), (PicturePoint{4, 8}));
    EXPECT_EQ(cell_to_picture(41, 13, 80, 25, 720, 400), (PicturePoint{364, 200}));
    EXPECT_EQ(cell_to_picture(80, 25, 80, 25, 720, 400), (PicturePoint{715, 392}));
    // Cells beyond the area are taken as its last ones.
    EXPECT_EQ(cell_to_picture(200, 90, 80, 25, 720, 400), (PicturePoint{715, 392}));
    EXPECT_EQ(cell_to_picture(1, 1, 0, 25, 720, 400), (PicturePoint{0, 0}));
}

// The screenshot qv writes, read back by ImageMagick: the pointer shows on the
// picture, and is gone after /OFF.
TEST(QvMouse, PointerAppearsInTheScreenshotUntilSwitchedOff) {
    testing_support::ScratchDir dir;
    const std::vector<std::string> setup = {PIXMATE_QV_BINARY, "--screenshot", "shot.png", "ANY", "/GO /M41",
                                            "CLEAR", "/M41 /B7", "MOUSE", "/ON /X100 /Y50"};
    auto pixel = [](const testing_support::RgbPicture& picture, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
        return std::vector<int>(picture.rgb.begin() + at, picture.rgb.begin() + at + 3);
    };

    auto shown = testing_support::run_program(setup, {}, dir.path());
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "00000000\n00\n00\n");
    auto with = testing_support::decode_with_imagemagick(dir.path() / "shot.png");
    ASSERT_TRUE(with);
    const std::vector<int> grey = pixel(*with, 99, 50);
    EXPECT_NE(grey, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(*with, 100, 50), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(*with, 101, 52), (std::vector<int>{255, 255, 255}));

    std::vector<std::string> off = setup;
    off.insert(off.end(), {"MOUSE", "/OFF"});
    auto gone = testing_support::run_program(off, {}, dir.path());
    ASSERT_EQ(gone.status, 0) << gone.err;
    auto without = testing_support::decode_with_imagemagick(dir.path() / "shot.png");
    ASSERT_TRUE(without);
    for (int y = 50; y < 70; ++y)
        for (int x = 100; x < 116; ++x) ASSERT_EQ(pixel(*without, x, y), grey) << x << "," << y;
}

}  // namespace
}  // namespace host
