// The mouse pointer service: command strings, the pointer on the emulated
// screen in every family of modes, and the driver's events moving it.
#include "engine/jobs/mouse_command.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/base/engine_state.h"
#include "engine/jobs/entries.h"
#include "machine/machine.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

// The arrow: X outline (black on these screens), # inside (white).
constexpr std::array<const char*, 20> arrow = {
    "XX..............", "X#X.............", "X##X............", "X###X...........", "X####X..........",
    "X#####X.........", "X######X........", "X#######X.......", "X########X......", "X#########X.....",
    "X##########X....", "X######XXXXX....", "X###X##X........", "X##X.X##X.......", "X#X..X##X.......",
    "XX....X##X......", "......X##X......", ".......X##X.....", ".......X##X.....", "........XX......",
};

// An entry that returns no value becomes a visible text, so a comparison with an expected reply
// fails with that text shown instead of throwing.
std::string call(EntryFunction entry, const std::string& arg) { return entry(arg).value_or("(no value)"); }

// A fresh engine on a fresh machine; the pointer is forgotten again at the end.
class Mouse : public ::testing::Test {
protected:
    // Pointer and engine state live outside the fixture, so they are cleared before and after each
    // test. The member pc is built before this body runs and destroyed after the destructor's
    // body, so both resets happen while the machine exists.
    Mouse() { reset(); }
    ~Mouse() override { reset(); }
    static void reset() {
        reset_mouse_state();
        reset_engine_state();
    }
    // Mode `mode` set up as a view job does, the screen filled with colour 7.
    void screen_in(int mode) {
        // A failed ASSERT in here leaves only this helper; the calling test carries on with
        // whatever screen it has.
        ASSERT_EQ(call(QV_ANY, "/GO /M" + std::to_string(mode)).substr(0, 2), "00");
        ASSERT_EQ(call(QV_CLEAR, "/M" + std::to_string(mode) + " /B7"), "00");
    }
    TestMachine pc;
};

// What the screen should show with the arrow's corner at (x, y).
machine::RgbImage with_arrow(machine::RgbImage screen, int x, int y) {
    // The picture is taken by value, so the caller's copy stays clean for later comparisons.
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 16; ++c) {
            const int px = x + c;
            const int py = y + r;
            // Dots and pixels beyond the screen are skipped before the index is computed, which
            // keeps it in range. With x = 790 on a screen 800 wide, columns 0 to 9 are drawn and
            // 10 to 15 dropped.
            if (arrow[r][c] == '.' || px < 0 || py < 0 || px >= screen.width || py >= screen.height) continue;
            const uint8_t level = arrow[r][c] == '#' ? 255 : 0;
            const std::size_t at = (static_cast<std::size_t>(py) * screen.width + px) * 3;
            screen.rgb[at] = screen.rgb[at + 1] = screen.rgb[at + 2] = level;
        }
    return screen;
}

// Columns of the screens that differ, for failure messages.
std::string where_different(const machine::RgbImage& got, const machine::RgbImage& want) {
    // Sizes are compared first because the loops index both pictures by the width of the first. An
    // empty result means the pictures are equal.
    if (got.width != want.width || got.height != want.height) return "sizes differ";
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * got.width + x) * 3;
            if (got.rgb[at] != want.rgb[at] || got.rgb[at + 1] != want.rgb[at + 1] || got.rgb[at + 2] != want.rgb[at + 2])
                return "first at " + std::to_string(x) + ", " + std::to_string(y);
        }
    return "";
}

TEST(MouseCommandParser, DefaultsAndCorrections) {
    struct Case {
        const char* text;
        int16_t current_mode;
        int16_t action, mode, x, y, left, right, top, bottom, button, result;
    };
    // Limits come from the mode, and a place not given is the middle of them, rounded down: 639 /
    // 2 = 319, 479 / 2 = 239. Values out of range are corrected and reported in the result, where
    // the first error stays: /X700 /Y900 ends at 639, 479 with 21, not 22. Of several actions the
    // last one counts, so /OF /HI /SH is a show. An unknown switch gives 71, yet a later /X5 is
    // still read.
    const Case cases[] = {
        {"/ON", 41, action_on, 41, 319, 239, 0, 639, 0, 479, 0, 0},
        {"/on", 99, action_on, 99, 359, 173, 0, 719, 0, 347, 0, 0},
        {"/ON /X700", 41, action_on, 41, 639, 239, 0, 639, 0, 479, 0, 21},
        {"/ON /X700 /Y900", 41, action_on, 41, 639, 479, 0, 639, 0, 479, 0, 21},
        {"/ON /Y-4", 41, action_on, 41, 319, 0, 0, 639, 0, 479, 0, 22},
        {"/BTN9", 41, action_none, 41, 319, 239, 0, 639, 0, 479, 0, 23},
        {"/btn-1", 41, action_none, 41, 319, 239, 0, 639, 0, 479, 0, 23},
        {"/BTN2 /IN", 41, action_info, 41, 319, 239, 0, 639, 0, 479, 2, 0},
        {"/WL200 /WR100", 41, action_none, 41, 319, 239, 200, 639, 0, 479, 0, 5},
        {"/WT300 /WB20", 41, action_none, 41, 319, 239, 0, 639, 300, 479, 0, 6},
        {"/WL900 /WT900", 41, action_none, 41, 319, 239, 0, 639, 0, 479, 0, 5},
        {"/ON /M42", 41, action_on, 42, 399, 299, 0, 799, 0, 599, 0, 0},
        {"/OFF /Q", 41, action_off, 41, 319, 239, 0, 639, 0, 479, 0, 71},
        {"/OF /HI /SH", 41, action_show, 41, 319, 239, 0, 639, 0, 479, 0, 0},
        {"/HX", 41, action_none, 41, 319, 239, 0, 639, 0, 479, 0, 71},
        {"/Wz /X5", 41, action_none, 41, 5, 239, 0, 639, 0, 479, 0, 71},
        {"/", 41, action_none, 41, 319, 239, 0, 639, 0, 479, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The pointer was last switched on in mode 41.
        const MouseCommand cmd = parse_mouse_command(c.text, c.current_mode, 41);
        EXPECT_EQ(cmd.cmd_action, c.action);
        EXPECT_EQ(cmd.cmd_mode, c.mode);
        EXPECT_EQ(cmd.cmd_x, c.x);
        EXPECT_EQ(cmd.cmd_y, c.y);
        EXPECT_EQ(cmd.cmd_left, c.left);
        EXPECT_EQ(cmd.cmd_right, c.right);
        EXPECT_EQ(cmd.cmd_top, c.top);
        EXPECT_EQ(cmd.cmd_bottom, c.bottom);
        EXPECT_EQ(cmd.cmd_button, c.button);
        EXPECT_EQ(cmd.cmd_result, c.result);
    }
}

TEST(MouseCommandParser, LooksAtTheFirst128CharactersOnly) {
    // The slash is character 128 and the Q number 129, so the parser sees a bare slash, which is
    // no error. With one space fewer the Q is character 128 and counts as a bad switch.
    const std::string padded = std::string(127, ' ') + "/Q";
    EXPECT_EQ(parse_mouse_command(padded, 41, 41).cmd_result, 0);
    EXPECT_EQ(parse_mouse_command(std::string(126, ' ') + "/Q", 41, 41).cmd_result, 71);
    // The explicit length 6 keeps the zero byte inside the string; parsing ends there and the /Q
    // behind it is not seen.
    EXPECT_EQ(parse_mouse_command(std::string("/ON\0/Q", 6), 41, 41).cmd_result, 0);
}

TEST_F(Mouse, EveryCommandButOnNeedsThePointerInstalled) {
    screen_in(41);
    for (const char* command : {"/IN", "/OFF", "/HI", "/SH", "/X10", "/WR100"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(call(QV_MOUSE, command), "43");
    }
    // With /V the bad switch is reported although no pointer is installed: 71 comes ahead of 43.
    // The 256 blanks below also get 71, although they hold no switch at all.
    EXPECT_EQ(call(QV_MOUSE, "/V /OFF /Q"), "71");
    EXPECT_EQ(call(QV_MOUSE, std::string(256, ' ')), "71");
}

TEST_F(Mouse, OnInMode41ReportsTheCentreAndFullScreenLimits) {
    screen_in(41);
    EXPECT_EQ(call(QV_MOUSE, "/ON"), "00");
    // The reply has fixed columns, which the substr calls in these tests rely on: result, x and y
    // fill the first 13 characters, then come the buttons held, the places of the last press and
    // release, the two counts from 36, and from 42 the mode and whether the pointer is shown.
    EXPECT_EQ(call(QV_MOUSE, "/IN"), "00 0319 0239 00 0000 0000 0000 0000 00 00 41 1 ");
    // The driver keeps the pointer within the screen.
    pc->mouse_event(5000, 5000, 0);
    pc->poll();
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(0, 13), "00 0639 0479 ");
    pc->mouse_event(-20, -20, 0);
    pc->poll();
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(0, 13), "00 0000 0000 ");
    EXPECT_EQ(call(QV_MOUSE, "/X700"), "21");
    // The corrected move is carried out despite the 21. Y was not given, so it goes to the middle,
    // 239, and does not stay at the 0 the last event left.
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(0, 13), "00 0639 0239 ");
    EXPECT_EQ(call(QV_MOUSE, "/BTN9"), "23");
}

TEST_F(Mouse, WithoutADriverOnAnswers43) {
    // Made before screen_in so that the mode is set and the commands run on the machine without a
    // driver.
    TestMachine no_driver{{"PIXMATE_MOUSE", "none"}};
    screen_in(41);
    EXPECT_EQ(call(QV_MOUSE, "/ON"), "43");
    EXPECT_EQ(call(QV_MOUSE, "/IN"), "43");
}

TEST_F(Mouse, VerifyWithABadSwitchLeavesThePointerOn) {
    screen_in(41);
    ASSERT_EQ(call(QV_MOUSE, "/ON"), "00");
    EXPECT_EQ(call(QV_MOUSE, "/OFF /V /BAD"), "71");
    EXPECT_TRUE(mouse_pointer_shown());
    EXPECT_EQ(call(QV_MOUSE, "/HI"), "00");
    // Hiding is not counted: after two /HI a single /SH shows the pointer again.
    EXPECT_EQ(call(QV_MOUSE, "/HI"), "00");
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(42), "41 0 ");
    EXPECT_EQ(call(QV_MOUSE, "/SH"), "00");
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(42), "41 1 ");
}

// The arrow drawn over the picture, clipped at the screen's edges, and the
// picture back as it was after /OFF, in each family of modes and across banks.
TEST_F(Mouse, PointerIsDrawnOverThePictureAndTakenAwayAgain) {
    struct Case {
        int mode;
        const char* place;
        int x, y;
    };
    // A coordinate missing from the command is expected at the middle of the mode's screen, such
    // as 299 for /X790 in mode 42.
    const Case cases[] = {
        {18, "", 319, 239},       {18, " /X3 /Y470", 3, 470}, {31, " /X1015 /Y505", 1015, 505},
        {41, " /Y95", 319, 95},  {42, " /X790", 790, 299},   {43, " /Y760", 511, 760},
        {51, " /X633 /Y40", 633, 40}, {71, " /Y120", 319, 120}, {71, " /X630 /Y470", 630, 470},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + c.place);
        screen_in(c.mode);
        const machine::RgbImage before = pc->render();
        ASSERT_EQ(call(QV_MOUSE, std::string("/ON") + c.place), "00");
        // Whole screens are compared, so a stray pixel outside the arrow fails as well as a wrong
        // one inside it.
        EXPECT_EQ(where_different(pc->render(), with_arrow(before, c.x, c.y)), "");
        ASSERT_EQ(call(QV_MOUSE, "/OFF"), "00");
        EXPECT_EQ(where_different(pc->render(), before), "");
    }
}

TEST_F(Mouse, InMode42AtColumn790OnlyTenColumnsAreDrawn) {
    screen_in(42);
    const machine::RgbImage before = pc->render();
    ASSERT_EQ(call(QV_MOUSE, "/ON /X790 /Y100"), "00");
    const machine::RgbImage after = pc->render();
    int changed_columns = 0;
    // Columns left of 790 are scanned too: arrow pixels running past the right edge onto the start
    // of the next row would show up there.
    for (int x = 0; x < after.width; ++x) {
        bool changed = false;
        for (int y = 100; y < 120; ++y) {
            const std::size_t at = (static_cast<std::size_t>(y) * after.width + x) * 3;
            changed = changed || after.rgb[at] != before.rgb[at];
        }
        if (changed) {
            EXPECT_GE(x, 790);
            ++changed_columns;
        }
    }
    // The arrow's widest rows reach its twelfth column: all ten columns show.
    EXPECT_EQ(changed_columns, 10);
}

TEST_F(Mouse, DriverEventsMoveThePointerAndCountTheButtons) {
    screen_in(41);
    const machine::RgbImage before = pc->render();
    // /BTN1 picks the button that /IN reports on, numbered from 0, so it matches bit value 2 in
    // the events below.
    ASSERT_EQ(call(QV_MOUSE, "/ON /BTN1"), "00");
    pc->mouse_event(100, 50, 0);
    pc->mouse_event(110, 60, 2);  // right pressed
    pc->mouse_event(120, 70, 0);  // and released
    pc->mouse_event(130, 80, 2);
    pc->poll();
    // Only the last place carries the arrow; the picture under the earlier ones must have been put
    // back.
    EXPECT_EQ(where_different(pc->render(), with_arrow(before, 130, 80)), "");
    // Two presses, the last at 130, 80, and one release at 120, 70; the 02 after the position says
    // the button is still down.
    EXPECT_EQ(call(QV_MOUSE, "/IN"), "00 0130 0080 02 0130 0080 0120 0070 02 01 41 1 ");
    // The counts start again from 0.
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(36, 6), "00 00 ");

    // A hidden pointer neither draws nor follows; it shows again where it was.
    ASSERT_EQ(call(QV_MOUSE, "/HI"), "00");
    EXPECT_EQ(where_different(pc->render(), before), "");
    pc->mouse_event(300, 300, 0);
    pc->poll();
    EXPECT_EQ(where_different(pc->render(), before), "");
    ASSERT_EQ(call(QV_MOUSE, "/SH"), "00");
    EXPECT_EQ(where_different(pc->render(), with_arrow(before, 130, 80)), "");
}

TEST_F(Mouse, ViewJobsTakeThePointerOffAndBringItBackForTheNewMode) {
    screen_in(41);
    ASSERT_EQ(call(QV_MOUSE, "/ON /X20 /Y20"), "00");
    // A job that fails before drawing leaves the pointer off.
    EXPECT_EQ(call(QV_ANY, "/NNOFILE.GIF /M41").substr(0, 2), "13");
    EXPECT_FALSE(mouse_pointer_shown());

    ASSERT_EQ(call(QV_MOUSE, "/ON"), "00");
    ASSERT_TRUE(testing_support::imagemagick(
        {"-size", "800x600", "gradient:red-blue", (pc.dir().path() / "P.GIF").string()}));
    // The pointer comes back at the middle of mode 42, 399, 299, and not where it stood in mode
    // 41.
    ASSERT_EQ(call(QV_ANY, "/NP.GIF /M42 /PS /SB").substr(0, 2), "00");
    EXPECT_TRUE(mouse_pointer_shown());
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(0, 13), "00 0399 0299 ");
    const machine::RgbImage with_pointer = pc->render();
    // The job draws with the pointer on, so the bare picture can only be had by switching it off
    // afterwards and then adding the arrow to that.
    ASSERT_EQ(call(QV_MOUSE, "/OFF"), "00");
    const machine::RgbImage without = pc->render();
    EXPECT_EQ(where_different(with_pointer, with_arrow(without, 399, 299)), "");

    // Back to text: the driver's own pointer, a cell in inverted colours.
    ASSERT_EQ(call(QV_MOUSE, "/ON"), "00");
    ASSERT_EQ(call(QV_TEXT, ""), "00");
    EXPECT_TRUE(mouse_pointer_shown());
    // In text the limits are those of a 640 x 200 screen, so the middle is 319, 99. With cells of
    // 8 x 8 that is column 319 / 8 = 39 and row 99 / 8 = 12, where attribute 0x07 has its halves
    // swapped to 0x70 until /OFF restores it.
    EXPECT_EQ(call(QV_MOUSE, "/IN").substr(0, 13), "00 0319 0099 ");
    EXPECT_EQ(pc->text.at(12, 39).attr, 0x70);
    ASSERT_EQ(call(QV_MOUSE, "/OFF"), "00");
    EXPECT_EQ(pc->text.at(12, 39).attr, 0x07);
}

}  // namespace
}  // namespace engine
