// A parsed job checked against the video mode and against the picture.
#include "engine/jobs/validation.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/engine_state.h"
#include "engine/jobs/command_parser.h"
#include "tests/support/test_support.h"

namespace {

using engine::ImageHeader;
using engine::JobContext;
using engine::ScreenHeader;
using engine::PixelRect;

// Carries everything validate_screen writes: the job, corrected in place, and the window and
// screen it fills in. The members start at zero, so a field nobody sets compares as 0 and not as a
// leftover.
struct Validated {
    JobContext job{};
    PixelRect window{};
    ScreenHeader screen{};
};

// Parsing has to come first, because validation works on the fields the command left in the job.
// The callers build a TestMachine beforehand, since the video setting decides which modes can be
// accepted.
Validated validate(const std::string& command) {
    Validated v;
    engine::parse_command(v.job, command);
    engine::validate_screen(v.job, v.window, v.screen);
    return v;
}

// One table row: a video setting and a command go in, and the remaining fields are what must come
// out. In the tables below result is 0 for an accepted command, 1 for the adapter, 2 for the mode,
// 3 to 6 for the left, top, right and bottom window edges, and 9 for the background.
struct ScreenCase {
    const char* video;
    std::string command;
    int16_t mode;
    int16_t adapter;
    int16_t width;
    int16_t height;
    int16_t bits;
    // Edges are inclusive, so rows is bottom - top + 1: 50 to 149 makes 100 rows.
    PixelRect window;  // top, bottom, left, right, rows, cols
    int16_t back_color;
    int16_t result;
};

// Runs one row from scratch. The machine is built before the reset, so the engine starts afresh
// with this row's video setting already in place and nothing carries over from the row before.
void expect_screen(const ScreenCase& c) {
    testing_support::TestMachine machine(testing_support::Settings{{"PIXMATE_VIDEO", c.video}});
    engine::reset_engine_state();
    const Validated v = validate(c.command);
    // All rows fail at the same source lines, so the trace names the setting and command that led
    // there.
    SCOPED_TRACE(std::string(c.video) + " \"" + c.command + "\"");
    EXPECT_EQ(v.job.mode, c.mode);
    EXPECT_EQ(v.job.adapter, c.adapter);
    EXPECT_EQ(v.screen.width, c.width);
    EXPECT_EQ(v.screen.height, c.height);
    EXPECT_EQ(v.screen.bits_per_pixel, c.bits);
    EXPECT_EQ(v.window.top, c.window.top);
    EXPECT_EQ(v.window.bottom, c.window.bottom);
    EXPECT_EQ(v.window.left, c.window.left);
    EXPECT_EQ(v.window.right, c.window.right);
    EXPECT_EQ(v.window.rows, c.window.rows);
    EXPECT_EQ(v.window.cols, c.window.cols);
    EXPECT_EQ(v.job.back_color, c.back_color);
    EXPECT_EQ(v.job.result, c.result);
}

// The middle number comes back as the adapter when a super-VGA mode is accepted: 14 here, 7 for
// "svga:7:1024".
constexpr const char* svga = "svga:14:1024";
constexpr PixelRect full_640x480 = {0, 479, 0, 639, 480, 640};

TEST(ValidateScreen, ModeAndAdapter) {
    // Validation replaces what it can't use and still delivers a usable screen. An impossible mode
    // such as /M3 becomes 41 with result 2, while a bad adapter such as /C15 leads to mode 19 on
    // adapter 0 with result 1. With /C-2 /M4 the adapter is replaced but mode 4 stays. A standard
    // mode ends on adapter 0 even when /C3 is given, and /C6 selects mode 99 by itself.
    const ScreenCase cases[] = {
        {svga, "", 41, 14, 640, 480, 8, full_640x480, 0, 0},
        {svga, "/M61", 41, 14, 640, 480, 8, full_640x480, 0, 2},
        {svga, "/M3", 41, 14, 640, 480, 8, full_640x480, 0, 2},
        {svga, "/M18 /C3", 18, 0, 640, 480, 4, full_640x480, 0, 0},
        {svga, "/M43 /C3", 43, 3, 1024, 768, 8, {0, 767, 0, 1023, 768, 1024}, 0, 0},
        {svga, "/C6", 99, 6, 720, 348, 1, {0, 347, 0, 719, 348, 720}, 0, 0},
        {svga, "/C15", 19, 0, 320, 200, 8, {0, 199, 0, 319, 200, 320}, 0, 1},
        {svga, "/C-2 /M4", 4, 0, 320, 200, 2, {0, 199, 0, 319, 200, 320}, 0, 1},
        {"herc", "", 99, 6, 720, 348, 1, {0, 347, 0, 719, 348, 720}, 0, 0},
        // No chipset to draw a super-VGA mode with: mode 19 on the standard adapter.
        {"vga", "/M41", 19, 0, 320, 200, 8, {0, 199, 0, 319, 200, 320}, 0, 1},
        {"svga:144:1024", "/M41", 19, 0, 320, 200, 8, {0, 199, 0, 319, 200, 320}, 0, 1},
        {"svga:7:1024", "/M42", 42, 7, 800, 600, 8, {0, 599, 0, 799, 600, 800}, 0, 0},
        // A memory image written size to size goes to a virtual screen.
        {svga, "/MBL /SO", 41, 14, 8000, 11000, 8, {0, 10999, 0, 7999, 11000, 8000}, 0, 0},
        {svga, "/MBL /SS", 41, 14, 640, 480, 8, full_640x480, 0, 0},
    };
    for (const ScreenCase& c : cases) expect_screen(c);
}

TEST(ValidateScreen, WindowAndBackground) {
    // Each edge is corrected on its own against the size of the chosen mode, so /WB349 passes in
    // mode 16 and /WB350 doesn't. Right must lie beyond left: /WL100 /WR100 keeps left, moves
    // right to 639 and leaves 540 columns. /WL639 leaves no room for a larger right edge, so a
    // one-column window comes with result 5. When two edges are bad, as in /WT-5 /WB480, the
    // bottom's 6 is the one reported. /B5 in mode 16 becomes 0 without an error.
    const ScreenCase cases[] = {
        {svga, "/WL100 /WT50 /WR199 /WB149", 41, 14, 640, 480, 8, {50, 149, 100, 199, 100, 100}, 0, 0},
        {svga, "/WL-1", 41, 14, 640, 480, 8, full_640x480, 0, 3},
        {svga, "/WL640", 41, 14, 640, 480, 8, full_640x480, 0, 3},
        {svga, "/WT480", 41, 14, 640, 480, 8, full_640x480, 0, 4},
        {svga, "/WR640", 41, 14, 640, 480, 8, full_640x480, 0, 5},
        {svga, "/WL100 /WR100", 41, 14, 640, 480, 8, {0, 479, 100, 639, 480, 540}, 0, 5},
        {svga, "/WL639", 41, 14, 640, 480, 8, {0, 479, 639, 639, 480, 1}, 0, 5},
        {svga, "/WT10 /WB10", 41, 14, 640, 480, 8, {10, 479, 0, 639, 470, 640}, 0, 6},
        {svga, "/WB-2", 41, 14, 640, 480, 8, full_640x480, 0, 6},
        {svga, "/WT-5 /WB480", 41, 14, 640, 480, 8, full_640x480, 0, 6},
        {svga, "/M16 /WB349", 16, 0, 640, 350, 4, {0, 349, 0, 639, 350, 640}, 0, 0},
        {svga, "/M16 /WB350", 16, 0, 640, 350, 4, {0, 349, 0, 639, 350, 640}, 0, 6},
        {svga, "/B600", 41, 14, 640, 480, 8, full_640x480, 0, 9},
        {svga, "/B-1", 41, 14, 640, 480, 8, full_640x480, 0, 9},
        {svga, "/B511", 41, 14, 640, 480, 8, full_640x480, 511, 0},
        {svga, "/M16 /B5", 16, 0, 640, 350, 4, {0, 349, 0, 639, 350, 640}, 0, 0},
        {svga, "/M19 /B5", 19, 0, 320, 200, 8, {0, 199, 0, 319, 200, 320}, 5, 0},
    };
    for (const ScreenCase& c : cases) expect_screen(c);
}

// The job must hold the corrected edges too, not just the window. The bad left edge becomes 0, the
// right edge that was never given becomes 639, and the bottom edge equal to the top is moved to
// 479.
TEST(ValidateScreen, CorrectedEdgesAreWrittenBack) {
    testing_support::TestMachine machine;
    const Validated v = validate("/WL-1 /WT10 /WB10");
    EXPECT_EQ(v.job.win_left, 0);
    EXPECT_EQ(v.job.win_right, 639);
    EXPECT_EQ(v.job.win_top, 10);
    EXPECT_EQ(v.job.win_bottom, 479);
}

// Each call parses into a new job, so /PS can't leak into the /PF check.
TEST(ValidateScreen, FixedPaletteFollowsThePaletteMode) {
    testing_support::TestMachine machine;
    EXPECT_EQ(validate("/PS").screen.fixed_palette, 1);
    EXPECT_EQ(validate("/PF").screen.fixed_palette, 0);
}

TEST(ValidateScreen, UnsetModeFallsBackWithoutComplaint) {
    testing_support::TestMachine machine(testing_support::Settings{{"PIXMATE_VIDEO", "vga"}});
    Validated v;
    engine::parse_command(v.job, "");
    // Set after parsing so that it overrides whatever mode the parser left. The same fallback to
    // mode 19 gives result 1 when /M41 is asked for on "vga", but here nothing was asked for, so
    // the result must stay 0.
    v.job.mode = -1;
    engine::validate_screen(v.job, v.window, v.screen);
    EXPECT_EQ(v.job.mode_was_unset, 1);
    EXPECT_EQ(v.job.mode, 19);
    EXPECT_EQ(v.job.adapter, 0);
    EXPECT_EQ(v.job.result, 0);
}

TEST(ViewModeGeometry, EveryViewMode) {
    struct Case {
        int16_t mode;
        engine::ModeGeometry geometry;
    };
    const Case cases[] = {
        {4, {320, 200, 2}},   {6, {640, 200, 1}},    {14, {640, 200, 4}},   {16, {640, 350, 4}},
        {18, {640, 480, 4}},  {19, {320, 200, 8}},   {30, {800, 600, 4}},   {31, {1024, 768, 4}},
        {40, {640, 400, 8}},  {41, {640, 480, 8}},   {42, {800, 600, 8}},   {43, {1024, 768, 8}},
        {51, {640, 480, 15}}, {52, {800, 600, 15}},  {53, {1024, 768, 15}}, {71, {640, 480, 24}},
        {72, {800, 600, 24}}, {73, {1024, 768, 24}}, {99, {720, 348, 1}},
    };
    for (const Case& c : cases) {
        engine::ModeGeometry g{};
        // Stops at the first refused mode, since the zeroed geometry would only add misleading
        // failures.
        ASSERT_TRUE(engine::view_mode_geometry(c.mode, &g)) << "mode " << c.mode;
        EXPECT_EQ(g.width, c.geometry.width) << "mode " << c.mode;
        EXPECT_EQ(g.height, c.geometry.height) << "mode " << c.mode;
        EXPECT_EQ(g.bits_per_pixel, c.geometry.bits_per_pixel) << "mode " << c.mode;
    }
    // Besides numbers that are no mode, the list holds 3 and 61 to 63, which are in the mode table
    // but can't be used for viewing.
    for (int16_t refused : {-1, 0, 3, 5, 20, 61, 62, 63, 98, 100})
        EXPECT_FALSE(engine::view_mode_geometry(refused, nullptr)) << "mode " << refused;
}

struct CropCase {
    int16_t bottom_up;
    std::string command;
    int16_t top, bottom, left, right, rows, cols, result;
};

TEST(ValidateCrop, RowsAndColumnsOfThePicture) {
    // The picture is 100 rows by 200 columns. Bad rows give 8, bad columns 7, and 7 wins when both
    // are bad. A bottom that isn't below the top goes to 99 and the top stays, so /IT11 /IB10
    // leaves 89 rows. For a bottom-up picture the correction comes before the flip: rows 10 to 29
    // become 99 - 29 = 70 to 99 - 10 = 89, and /IT10 /IB10 is first widened to 10 to 99, then
    // turned into 0 to 89.
    const CropCase cases[] = {
        {0, "", 0, 99, 0, 199, 100, 200, 0},
        {0, "/IT10 /IB29 /IL10 /IR19", 10, 29, 10, 19, 20, 10, 0},
        {0, "/IT10 /IB10", 10, 99, 0, 199, 90, 200, 8},
        {0, "/IT11 /IB10", 11, 99, 0, 199, 89, 200, 8},
        {0, "/IT-1", 0, 99, 0, 199, 100, 200, 8},
        {0, "/IT100", 0, 99, 0, 199, 100, 200, 8},
        {0, "/IB100", 0, 99, 0, 199, 100, 200, 8},
        {0, "/IB-5", 0, 99, 0, 199, 100, 200, 8},
        // A bad top does not let a bottom past the picture through.
        {0, "/IT-1 /IB500", 0, 99, 0, 199, 100, 200, 8},
        {0, "/IL5 /IR5", 0, 99, 5, 199, 100, 195, 7},
        {0, "/IL-3", 0, 99, 0, 199, 100, 200, 7},
        {0, "/IL200", 0, 99, 0, 199, 100, 200, 7},
        {0, "/IR200", 0, 99, 0, 199, 100, 200, 7},
        {0, "/IR-5", 0, 99, 0, 199, 100, 200, 7},
        {0, "/IT-1 /IL-1", 0, 99, 0, 199, 100, 200, 7},
        // Bottom row first: the rows are turned into file order.
        {1, "", 0, 99, 0, 199, 100, 200, 0},
        {1, "/IT10 /IB29", 70, 89, 0, 199, 20, 200, 0},
        {1, "/IT10 /IB10", 0, 89, 0, 199, 90, 200, 8},
    };
    testing_support::TestMachine machine;
    for (const CropCase& c : cases) {
        ImageHeader image{};
        image.height = 100;
        image.width = 200;
        image.bottom_up = c.bottom_up;
        // A new job for each case, so that neither crop edges nor an error code survive from the
        // last one.
        JobContext job{};
        engine::parse_command(job, c.command);
        engine::validate_crop(job, image);
        SCOPED_TRACE("\"" + c.command + "\" bottom_up " + std::to_string(c.bottom_up));
        EXPECT_EQ(job.crop_top, c.top);
        EXPECT_EQ(job.crop_bottom, c.bottom);
        EXPECT_EQ(job.crop_left, c.left);
        EXPECT_EQ(job.crop_right, c.right);
        EXPECT_EQ(job.crop_rows, c.rows);
        EXPECT_EQ(job.crop_cols, c.cols);
        EXPECT_EQ(job.result, c.result);
    }
}

}  // namespace
