// The arithmetic of the menus and the panel, case by case.
#include <gtest/gtest.h>

#include <string>

#include "frontend/directory_prompt.h"
#include "frontend/preference_rules.h"

namespace frontend {
namespace {

// The choices run in steps of ten around choice 11, which stands for 0: the number is (choice -
// 11) * 10, so choice 1 gives -100, 12 gives 10 and 20 gives 90. No choice gives 100.
TEST(FrontendRules, BrightnessChoiceBecomesSwitch) {
    const struct {
        int choice;
        const char* expected;
    } cases[] = {{1, " /BR-100"}, {10, " /BR-10"}, {11, " /BR0"}, {12, " /BR10"}, {20, " /BR90"}};
    for (const auto& c : cases) EXPECT_EQ(brightness_switch(c.choice), c.expected) << "choice " << c.choice;
}

// Where each menu opens: the choice a setting in force names, as memory or
// the table (padded to its field) holds it; the first or default choice for
// a value off the menu.
TEST(FrontendRules, MenusOpenOnTheChoiceInForce) {
    // Blanks that pad a value do not count, as in " /BR-80 ". A number between two steps (95),
    // past either end (100, -110) or absent opens the menu on 11, the choice for 0.
    const struct {
        const char* br1;
        int choice;
    } brightness[] = {{" /BR-100", 1}, {" /BR-80 ", 3}, {" /BR0", 11}, {" /BR90", 20}, {" /BR95", 11},
                      {" /BR100", 11}, {" /BR-110", 11}, {" /BR", 11}, {" /BRX0", 11}, {"", 11}};
    for (const auto& c : brightness) EXPECT_EQ(brightness_choice(c.br1), c.choice) << "'" << c.br1 << "'";
    // Both directions must agree on each of the twenty choices, or the menu would open on another
    // choice than the one made.
    for (int choice = 1; choice <= 20; ++choice) EXPECT_EQ(brightness_choice(brightness_switch(choice)), choice);

    // CUSTOM is found with or without its padding; an empty or unknown name falls back to choice
    // 1.
    const struct {
        const char* window;
        int choice;
    } windows[] = {{"FULL    ", 1}, {"1/2 SIZE", 3}, {"CUSTOM", 6}, {"CUSTOM  ", 6}, {"", 1}, {"HALF", 1}};
    for (const auto& c : windows) EXPECT_EQ(window_choice_of(c.window), c.choice) << "'" << c.window << "'";

    EXPECT_EQ(scale_choice_of(" /SO"), 1);
    EXPECT_EQ(scale_choice_of(" /SB"), 2);
    EXPECT_EQ(scale_choice_of(" /SS"), 3);
    EXPECT_EQ(scale_choice_of(""), 1);

    // Counts are divided by 11000 and held between 0 and 99 seconds: 33000 gives 3, 1000 * 11000
    // would give 1000 and is cut to 99, and a negative count gives 0.
    EXPECT_EQ(interval_seconds(0), 0);
    EXPECT_EQ(interval_seconds(33000), 3);
    EXPECT_EQ(interval_seconds(99 * 11000), 99);
    EXPECT_EQ(interval_seconds(-5), 0);
    EXPECT_EQ(interval_seconds(1000 * 11000), 99);
}

TEST(FrontendRules, ViewingTimeLine) {
    // The way back from interval_seconds: 5 seconds times 11000 counts is 55000.
    EXPECT_EQ(interval_counts(5), 55000);
    EXPECT_EQ(viewing_time_line(55000), "VIEWING TIME - 5.00 APPROX. SECONDS");
    EXPECT_EQ(viewing_time_line(interval_counts(99)), "VIEWING TIME - 99.00 APPROX. SECONDS");
    EXPECT_EQ(viewing_time_line(5500), "VIEWING TIME - 0.50 APPROX. SECONDS");
    // A count of 0 sets no limit. The blanks bring the line to 35 characters, as long as the one
    // for 5.00 seconds.
    EXPECT_EQ(viewing_time_line(0), "VIEWING TIME - INDEFINATELY        ");
}

// The row is 5 plus two for every full 12 percent, and at most 19: 83 of 100 holds six steps and
// gives 17, 84 holds seven and gives 19, and 100 holds eight but stays at 19. An empty table (0 of
// 0) gives row 5.
TEST(FrontendRules, ScrollMarkStepsByTwelveHundredths) {
    const struct {
        long record, count;
        int row;
    } cases[] = {{1, 100, 5},  {11, 100, 5}, {12, 100, 7},  {23, 100, 7},  {24, 100, 9},
                 {83, 100, 17}, {84, 100, 19}, {100, 100, 19}, {1, 1, 19}, {0, 0, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(scroll_mark_row(c.record, c.count), c.row) << c.record << " of " << c.count;
}

// Choice 1 gives the mode's size less one (639 and 399 for 640 x 400). The others give a plain
// fraction of it: in 1024 x 768, choice 2 is three quarters (768 and 576) and choice 5 an eighth
// (128 and 96).
TEST(FrontendRules, FixedWindowsByMode) {
    const struct {
        int choice;
        const char* mode;
        const char* windr;
        const char* windb;
    } cases[] = {{1, " /M40", " /WR639", " /WB399"}, {1, " /M41", " /WR639", " /WB479"},
                 {1, " /M43", " /WR1023", " /WB767"}, {2, " /M43", " /WR768", " /WB576"},
                 {3, " /M41", " /WR320", " /WB240"}, {4, " /M40", " /WR160", " /WB100"},
                 {5, " /M43", " /WR128", " /WB96"}};
    for (const auto& c : cases) {
        auto window = fixed_window(c.choice, c.mode);
        // Fatal, because the result is dereferenced next.
        ASSERT_TRUE(window) << c.choice << c.mode;
        EXPECT_EQ(window->windr, c.windr) << c.choice << c.mode;
        EXPECT_EQ(window->windb, c.windb) << c.choice << c.mode;
    }
    // No window comes back for a mode without a known size, for the custom choice or for a choice
    // below 1.
    EXPECT_FALSE(fixed_window(1, " /M19"));
    EXPECT_FALSE(fixed_window(custom_window_choice, " /M41"));
    EXPECT_FALSE(fixed_window(0, " /M41"));
}

TEST(FrontendRules, CustomWindowPasses) {
    const WindowLimit vga{640, 480};
    // Numbers as the form has lowered them.
    EXPECT_EQ(check_custom_window(640, 99, vga).verdict, CustomVerdict::again);  // 641 typed
    // One above the limit is too big, while exactly the limit, in either direction, only asks
    // again.
    EXPECT_EQ(check_custom_window(641, 99, vga).verdict, CustomVerdict::too_big);
    EXPECT_EQ(check_custom_window(100, 480, vga).verdict, CustomVerdict::again);
    const CustomResult accepted = check_custom_window(639, 98, vga);
    ASSERT_EQ(accepted.verdict, CustomVerdict::accepted);
    EXPECT_EQ(accepted.switches.windr, " /WR639");
    EXPECT_EQ(accepted.switches.windb, " /WB98");
    // A typed 0 arrives here as -1 and stands for the full extent, so each side becomes its limit
    // less one.
    const CustomResult zeros = check_custom_window(-1, -1, vga);
    ASSERT_EQ(zeros.verdict, CustomVerdict::accepted);
    EXPECT_EQ(zeros.switches.windr, " /WR639");
    EXPECT_EQ(zeros.switches.windb, " /WB479");
}

// Among the 006 reports the last four digits decide: 1024, 0512 and 0256 each set mode and
// resolution, while 2048 leaves both as they were. The other adapters change the mode at most and
// leave the resolution alone; an empty report changes nothing.
TEST(FrontendRules, CardReport) {
    const struct {
        const char* report;
        const char* video2;
        const char* mode;  // after detection from " /M41"
        const char* res;
    } cases[] = {{"006141024", "SVGA", " /M43", "1024 x 768"}, {"006140512", "SVGA", " /M41", "640 x 480 "},
                 {"006140256", "SVGA", " /M40", "640 x 400 "}, {"006142048", "SVGA", " /M41", "old"},
                 {"005990000", "VGA", " /M19", "old"},         {"003990000", "EGA", " /M16", "old"},
                 {"007", "HERC", " /M99", "old"},              {"", "", " /M41", "old"}};
    for (const auto& c : cases) {
        Globals g;
        g.MODE = " /M41";
        g.RES = "old";
        const CardReport card = read_card_report(c.report);
        EXPECT_EQ(adapter_name(card.adapter), c.video2) << c.report;
        // An adapter without a mode of its own keeps the one in force. The memory is applied
        // afterwards, so what it sets is what the checks read.
        if (auto mode = adapter_mode(card.adapter); !mode.empty()) g.MODE = mode;
        apply_svga_memory(card, g);
        EXPECT_EQ(g.MODE, c.mode) << c.report;
        EXPECT_EQ(g.RES, c.res) << c.report;
    }
}

TEST(FrontendRules, TypedPathBecomesDirectory) {
    const struct {
        const char* typed;
        const char* drive;
    } cases[] = {{"               ", "C:\\"}, {"", "C:\\"}, {"C:             ", "C:\\"},
                 {"  D:\\PICS      ", "D:\\PICS\\"},    {"C:\\PICS\\       ", "C:\\PICS\\\\"}};
    for (const auto& c : cases) EXPECT_EQ(normalise_drive(c.typed), c.drive) << '"' << c.typed << '"';
}

// The digits start after the four characters of the switch name and come without padding; a switch
// shorter than its name gives an empty string.
TEST(FrontendRules, PanelDigitsOfWindowSwitches) {
    EXPECT_EQ(switch_digits(" /WR1023", 4), "1023");
    EXPECT_EQ(switch_digits(" /WR80   ", 4), "80");
    EXPECT_EQ(switch_digits(" /WB767", 3), "767");
    EXPECT_EQ(switch_digits(" /W", 3), "");
}

}  // namespace
}  // namespace frontend
