// The mode switch and its refusals, the return to text, the colour exchange
// and colour order of the writers, rectangles under the pointer and the
// panning page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/engine_state.h"
#include "engine/jobs/command_parser.h"
#include "engine/jobs/entries.h"
#include "engine/jobs/validation.h"
#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "engine/display/mode_table.h"
#include "engine/display/panning.h"
#include "engine/display/rectangles.h"
#include "engine/display/row_writers.h"
#include "engine/display/screen_setup.h"
#include "engine/display/video_mode.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

// Puts simulated adapters into graphics modes and checks what reaches the screen, the video memory
// and the BIOS data area. PreparedScreen carries a command line through to prepare_screen; the
// tests then call the row writers, rectangle or panning routines directly and read the result back
// as rendered pixels, ports or memory. Tests of the mode switch itself call set_video_mode without
// it. Display state is shared by the process, so the constructor resets it before the job is
// parsed and the destructor resets it while the machine still exists.
struct PreparedScreen {
    PreparedScreen(const std::string& video, const std::string& command) : pc({{"PIXMATE_VIDEO", video}}) {
        reset_display_state();
        parse_command(job, command);
        validate_screen(job, window, screen);
        image.clear_for_probe();
        image.bits_per_pixel = 8;
        prepared = prepare_screen(job, image, screen);
        // Rows written by the tests start from a reset bank selection, not from whatever
        // prepare_screen left behind.
        reset_bank_selection();
    }
    ~PreparedScreen() { reset_display_state(); }
    // Renders the whole screen afresh on each call, so the answer follows the current palette and
    // display start. The coordinates are not checked and must lie on the screen.
    std::vector<uint8_t> pixel(int x, int y) {
        const machine::RgbImage shown = pc->render();
        const std::size_t at = (static_cast<std::size_t>(y) * shown.width + x) * 3;
        return {shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]};
    }
    // The 8-bit colour the header gives for an index, to be compared with what pixel finds on the
    // screen.
    std::vector<uint8_t> palette(int index) const {
        const std::size_t at = static_cast<std::size_t>(index) * 3;
        return {screen.palette[at], screen.palette[at + 1], screen.palette[at + 2]};
    }
    TestMachine pc;
    JobContext job{};
    PixelRect window{};
    ImageHeader image{};
    ScreenHeader screen{};
    int prepared = 0;
};

TEST(SetVideoMode, SetsTheModesEachAdapterHasAndRefusesTheRest) {
    struct Case {
        const char* video;
        int16_t adapter;
        int16_t mode;
        int set;
    };
    const Case cases[] = {
        {"svga:14:1024", 0, 19, 1},
        {"svga:14:1024", 14, 41, 1},
        {"svga:14:1024", 14, 51, 1},
        {"svga:14:1024", 14, 73, 0},  // 1 MB holds no 1024 x 768 true-colour screen
        {"svga:14:256", 14, 43, 0},
        {"svga:2:1024", 2, 40, 0},    // no such mode in the table
        {"svga:1:1024", 1, 43, 0},
        {"svga:7:1024", 7, 51, 0},    // high colour only through the VESA BIOS
        {"svga:7:1024", 7, 61, 0},
        {"svga:7:1024", 0, 99, 0},
        {"herc", 6, 99, 1},
        {"svga:7:1024", 15, 41, 0},   // no such adapter code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " adapter " + std::to_string(c.adapter) + " mode " +
                     std::to_string(c.mode));
        TestMachine pc({{"PIXMATE_VIDEO", c.video}});
        EXPECT_EQ(set_video_mode(c.adapter, c.mode), c.set);
        // The mode asked for is recorded even when it is refused, so only the return value tells
        // whether the switch took place.
        EXPECT_EQ(engine_state().current_mode, c.mode);
    }
}

TEST(SetVideoMode, HerculesGraphicsShowsItsPage) {
    TestMachine pc({{"PIXMATE_VIDEO", "herc"}});
    ASSERT_EQ(set_video_mode(hercules_adapter, 99), 1);
    EXPECT_FALSE(pc->shows_text());
    // The BIOS data area holds 6 as the mode byte, not the engine's own number 99, and 0x3B4, the
    // monochrome CRTC port, as the base address.
    EXPECT_EQ(pc->read8(machine::linear(0x40, 0x49)), 6);
    EXPECT_EQ(pc->read16(machine::linear(0x40, 0x63)), 0x3B4);
    const machine::RgbImage shown = pc->render();
    EXPECT_EQ(shown.width, 720);
    EXPECT_EQ(shown.height, 348);
}

TEST(DescribeScreen, SizeAndDepthOfTheMode) {
    struct Case {
        int16_t adapter;
        int16_t mode;
        int16_t width, height, depth;
    };
    // Adapter 6 gives the Hercules page even for mode 41, and mode 99 gives it for adapter 0.
    // High-colour modes 52 and 61 differ in reported depth, 15 against 16 bits.
    const Case cases[] = {
        {0, 4, 320, 200, 2},    {0, 6, 640, 200, 1},     {0, 16, 640, 350, 4},   {7, 31, 1024, 768, 4},
        {7, 40, 640, 400, 8},   {14, 52, 800, 600, 15},  {14, 61, 640, 480, 16}, {14, 73, 1024, 768, 24},
        {0, 99, 720, 348, 1},   {6, 41, 720, 348, 1},
    };
    for (const Case& c : cases) {
        JobContext job{};
        job.adapter = c.adapter;
        job.mode = c.mode;
        ScreenHeader screen{};
        describe_screen(job, screen);
        SCOPED_TRACE(std::to_string(c.adapter) + "/" + std::to_string(c.mode));
        EXPECT_EQ(screen.width, c.width);
        EXPECT_EQ(screen.height, c.height);
        EXPECT_EQ(screen.bits_per_pixel, c.depth);
    }
}

TEST(PrepareScreen, RefusedModeEndsTheJobWithResult2) {
    // The same adapter, memory and mode that set_video_mode refuses above; the refusal has to
    // travel up through prepare_screen into the job.
    PreparedScreen s("svga:14:256", "/M43 /C14");
    EXPECT_EQ(s.prepared, 0);
    EXPECT_EQ(s.job.result, 2);
}

TEST(QvText, ReturnsToTheTextPage) {
    PreparedScreen s("svga:14:1024", "/M41 /C14 /PS");
    ASSERT_EQ(s.prepared, 1);
    // Makes sure the machine really left text mode; otherwise the checks after QV_TEXT could pass
    // without any switch.
    ASSERT_FALSE(s.pc->shows_text());
    EXPECT_EQ(QV_TEXT("TEXT"), "00");
    EXPECT_TRUE(s.pc->shows_text());
    EXPECT_EQ(s.pc->read8(machine::linear(0x40, 0x49)), 3);
    EXPECT_EQ(engine_state().current_mode, 3);
}

TEST(Writer256, ExchangesZeroAndTheBackgroundOnTheWay) {
    PreparedScreen s("svga:7:1024", "/M41 /C7 /PS");
    ASSERT_EQ(s.prepared, 1);
    const std::vector<uint8_t> line{0, 5, 7, 0};
    // The run covers row 10, columns 20 to 23, both ends included. With background 5 the bytes 0,
    // 5, 7, 0 are written as 5, 0, 7, 5, which matches a picture palette whose entries 0 and 5
    // have changed places; /PS leaves the palette unswapped, so the exchange shows.
    write_row_256(RowRun{10, 20, 23}, line, 640, 5);
    EXPECT_EQ(s.pixel(20, 10), s.palette(5));
    EXPECT_EQ(s.pixel(21, 10), s.palette(0));
    EXPECT_EQ(s.pixel(22, 10), s.palette(7));
    EXPECT_EQ(s.pixel(23, 10), s.palette(5));
    // The exchange must not touch the caller's line.
    EXPECT_EQ(line, (std::vector<uint8_t>{0, 5, 7, 0}));
}

TEST(Writer24, ColourOrderFlagExchangesRedAndBlue) {
    PreparedScreen s("svga:14:1024", "/M71 /C14 /PS");
    ASSERT_EQ(s.prepared, 1);
    const std::vector<uint8_t> line{10, 20, 30, 200, 100, 50};
    // The VESA BIOS stores blue first: the writer exchanges on the way.
    write_row_24(RowRun{300, 100, 101}, line, 640);
    EXPECT_EQ(s.pixel(100, 300), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(s.pixel(101, 300), (std::vector<uint8_t>{200, 100, 50}));
    // With the flag cleared the writer sends red first while the card still takes the first byte
    // as blue, so {10, 20, 30} shows as {30, 20, 10}. The change is to shared state and lasts
    // until the destructor's reset.
    display_state().banks.vesa_blue_first = 0;
    write_row_24(RowRun{301, 100, 101}, line, 640);
    EXPECT_EQ(s.pixel(100, 301), (std::vector<uint8_t>{30, 20, 10}));
    EXPECT_EQ(s.pixel(101, 301), (std::vector<uint8_t>{50, 100, 200}));
    EXPECT_EQ(line, (std::vector<uint8_t>{10, 20, 30, 200, 100, 50}));
}

TEST(Writers, HerculesCutsRowsAndColumnsOffThePage) {
    PreparedScreen s("herc", "/M99");
    ASSERT_EQ(s.prepared, 1);
    const std::vector<uint8_t> ones(40, 1);
    // The page has rows 0 to 347 and columns 0 to 719: this run must vanish entirely, and the next
    // one must lose columns 720 to 739 without wrapping.
    write_row_hercules(RowRun{348, 0, 39}, ones);
    write_row_hercules(RowRun{347, 700, 739}, ones);
    EXPECT_EQ(s.pixel(719, 347), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(s.pixel(699, 347), (std::vector<uint8_t>{0, 0, 0}));
    // Row 348 would start just past the visible part of the first bank.
    EXPECT_EQ(s.pc->read8(machine::linear(0xB000, 87 * 90)), 0);
}

// A rectangle saved, painted over and put back looks as before, also where it
// runs off the bottom of the screen or crosses a bank.
TEST(Rectangles, RestoreWhatWasSaved) {
    struct Case {
        const char* video;
        const char* command;
        ScreenRectangle rect;
    };
    // A rectangle is left, right, top and number of rows. Rows 470 to 485 run past a height of
    // 480, and a top of -4 leaves 16 of 20 rows visible. Mode 31 has 128 bytes a row and changes
    // bank at row 512, inside 505 to 520; at 640 bytes a row the change falls in row 102, inside
    // 100 to 107.
    const Case cases[] = {
        {"vga", "/M18 /PS", {5, 25, 470, 16}},
        {"svga:14:1024", "/M31 /C14 /PS", {1000, 1023, 505, 16}},
        {"svga:7:1024", "/M41 /C7 /PS", {600, 639, 100, 8}},
        {"svga:7:1024", "/M43 /C7 /PS", {3, 18, 760, 20}},
        {"svga:14:4096", "/M51 /C14 /PS", {620, 639, 470, 20}},
        {"svga:14:4096", "/M73 /C14 /PS", {0, 15, -4, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        PreparedScreen s(c.video, c.command);
        ASSERT_EQ(s.prepared, 1);
        const int width = s.screen.width;
        const int16_t mode = s.job.mode;
        // Rows of a pattern, then the same rows plain.
        auto paint = [&](int seed) {
            for (int y = std::max<int>(0, c.rect.top); y < std::min<int>(s.screen.height, c.rect.top + c.rect.rows); ++y) {
                // Four bytes a pixel leave room for the widest case, three bytes of true colour,
                // as well as for four planes of width / 8 + 1 bytes.
                std::vector<uint8_t> line(static_cast<std::size_t>(width) * 4, 0);
                // Seed 1 varies with column and row, so a shifted restore shows up; seed 0 makes
                // the whole line zero.
                for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(seed * (i * 7 + y * 13));
                const RowRun run{static_cast<int16_t>(y), 0, static_cast<int16_t>(width - 1)};
                const int stride = width / 8 + 1;
                write_screen_row(mode, run, line, stride, width, 0);
            }
        };
        paint(1);
        const machine::RgbImage before = s.pc->render();
        std::vector<uint8_t> buffer(rectangle_buffer_size(mode, c.rect));
        // A size of 0 means the mode has no rectangles, and the size minus one below would then
        // wrap round to a huge number.
        ASSERT_GT(buffer.size(), 0u);
        std::vector<uint8_t> too_small(buffer.size() - 1);
        EXPECT_FALSE(save_rectangle(mode, c.rect, too_small));
        ASSERT_TRUE(save_rectangle(mode, c.rect, buffer));
        // Wipes the pattern, so the comparison can succeed only if the restore really writes the
        // rows back.
        paint(0);
        ASSERT_TRUE(restore_rectangle(mode, c.rect, buffer));
        const machine::RgbImage after = s.pc->render();
        for (int y = std::max<int>(0, c.rect.top); y < std::min<int>(s.screen.height, c.rect.top + c.rect.rows); ++y) {
            // Only columns inside the rectangle are compared, since the rest of those rows stays
            // plain after the second painting.
            for (int x = c.rect.left; x <= c.rect.right; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
                ASSERT_EQ(after.rgb[at] | after.rgb[at + 1] << 8 | after.rgb[at + 2] << 16,
                          before.rgb[at] | before.rgb[at + 1] << 8 | before.rgb[at + 2] << 16)
                    << "column " << x << " row " << y;
            }
        }
    }
}

TEST(Rectangles, TextAndCgaModesHaveNone) {
    const ScreenRectangle rect{0, 15, 0, 20};
    std::vector<uint8_t> buffer(4096);
    // The buffer is ample, so the refusal comes from the mode and not from the size; Hercules mode
    // 99 is refused too.
    for (int16_t mode : {3, 4, 6, 99}) {
        EXPECT_EQ(rectangle_buffer_size(mode, rect), 0u);
        EXPECT_FALSE(save_rectangle(mode, rect, buffer));
    }
}

TEST(Panning, LogicalPageAndDisplayStart) {
    PreparedScreen s("vga", "/M18 /PS");
    ASSERT_EQ(s.prepared, 1);
    set_logical_page(640, 800);
    // Selects a CRTC register through 0x3D4 and reads it at 0x3D5.
    auto crtc = [&](uint8_t index) {
        s.pc->out8(0x3D4, index);
        return s.pc->in8(0x3D5);
    };
    EXPECT_EQ(s.pc->read8(machine::linear(0x40, 0x4A)), 80);
    // The BIOS keeps the number of text rows less one: with characters 16 lines high, 800 / 16 - 1
    // = 49.
    EXPECT_EQ(s.pc->read8(machine::linear(0x40, 0x84)), 800 / s.pc->read8(machine::linear(0x40, 0x85)) - 1);
    // The row offset counts words: 640 pixels are 80 bytes in a plane, hence 40.
    EXPECT_EQ(crtc(0x13), 40);
    // A row of the page below the screen, shown by moving the start.
    std::vector<uint8_t> planes(4 * 81, 0);
    for (int k = 0; k < 4; ++k) planes[static_cast<std::size_t>(k * 81 + 5)] = 0xFF;  // columns 40 to 47 white
    write_row_planar(18, RowRun{600, 0, 639}, planes, 81, 640);
    // Start column 40 is byte 5 of row 600, so the address is 600 x 80 + 5 = 48005, or 0xBB in the
    // high register and 0x85 in the low one. The white columns 40 to 47 then appear at 0 to 7, and
    // column 8 is black again.
    set_display_start(40, 600, 80);
    EXPECT_EQ(crtc(0x0C) << 8 | crtc(0x0D), 600 * 80 + 5);
    EXPECT_EQ(s.pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(s.pixel(8, 0), (std::vector<uint8_t>{0, 0, 0}));
}

}  // namespace
}  // namespace engine
