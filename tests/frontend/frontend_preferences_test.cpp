// The preferences menu and the menus under it, driven by keys: what they
// show, the switches they set, and what reaches SYSTEM.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

// To the browser, then F2.
constexpr const char* to_preferences = "ENTER F2";

// Each key is preceded by a blank, so the result can be appended straight after another key
// string: repeat("DOWN", 2) gives " DOWN DOWN". With times 0 it is empty, which the first printer
// case and brightness choice 1 rely on.
std::string repeat(const char* key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += std::string(" ") + key;
    return keys;
}

// Holds a front end with one picture, A.GIF, so that the browser has a file to show. Derived
// fixtures pass settings to pick another video card; they must go through this constructor because
// app is built from them before a test body runs.
class Preferences : public ::testing::Test {
protected:
    explicit Preferences(testing_support::Settings settings = {}) : app(std::move(settings)) {
        app.add_files("", {"A.GIF"});
    }
    FrontEnd app;
};

// The key string is played in order, and each | in it takes one screen, so the number of screens
// expected is the number of bars. Text is compared over a fixed width, blanks included, which is
// why the prompts below are padded to 31 characters.
TEST_F(Preferences, MenuAsShown) {
    const auto& screens = app.run(std::string(to_preferences) + " |");
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s.at(2, 43, 25), " VIEW AND PRINT SETTINGS ");
    EXPECT_EQ(s.attr(2, 44), attribute("W/RB+"));
    const char* prompts[] = {" PRINTER TYPE                  ", " VIEWING SCALE                 ",
                             " TEXT ANNOTATION- NOT AVAILABLE", " VIDEO CARD TYPE               ",
                             " BRIGHTNESS CONTROL - PRINTING ", " VIEWING TIME       - SLIDESHOW",
                             " RETURN                        "};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.at(14 + i, 43, 31), prompts[i]);
    // While the menu is open the panel's frames are in "W+/RB+".
    EXPECT_EQ(s.attr(4, 42), attribute("W+/RB+"));
    EXPECT_EQ(s.ch(13, 42), 195);
}

// The number stored does not follow the row in the menu: one DOWN stores /OD2 and two store /OD1.
// Each case starts a front end of its own, since the menu opens on the printer in force and the
// DOWNs are counted from the first row.
TEST_F(Preferences, PrinterChoiceSetsSwitchAndIsWritten) {
    const struct {
        int downs;
        const char* pdrv;
        const char* printer;
    } cases[] = {{0, " /OD0", "HP LASERJET II/III "}, {1, " /OD2", "POSTSCRIPT - GRAY  "},
                 {2, " /OD1", "POSTSCRIPT - COLOUR "}, {5, " /OD5", "DESKJET 550C        "}};
    for (const auto& c : cases) {
        FrontEnd run;
        run.add_files("", {"A.GIF"});
        const auto& screens =
            run.run(std::string(to_preferences) + " ENTER |" + repeat("DOWN", c.downs) + " ENTER ESC |");
        ASSERT_EQ(screens.size(), 2u);
        const Screen& box = screens[0];
        EXPECT_EQ(box.at(10, 35, 19), " PRINTER SELECTION ") << box.dump();
        EXPECT_EQ(box.ch(12, 57), 25);
        EXPECT_EQ(box.attr(12, 57), attribute("W+/N+"));
        EXPECT_EQ(box.at(12, 31, 26), " HP LASERJET II OR III    ");
        EXPECT_EQ(box.ch(15, 22), 176);
        // 15 is the length of "PRINTER TYPE - ", and the printer's trailing blanks are compared
        // too, so remains of a longer name on the panel would be noticed.
        EXPECT_EQ(screens[1].at(5, 43, 15 + std::strlen(c.printer)), std::string("PRINTER TYPE - ") + c.printer)
            << screens[1].dump();
        EXPECT_EQ(run.field("SYSTEM", "PDRV1"), c.pdrv);
        // Only as much of the field as the expected name is compared; the padding after it is left
        // open.
        EXPECT_EQ(run.field("SYSTEM", "PRINTER1").substr(0, std::strlen(c.printer)), c.printer);
    }
}

// The switch is (choice - 11) * 10: choice 1 gives -100, choice 11 gives 0 and choice 12 gives 10.
// The cases take the dark end and both neighbours of the default, where the sign changes.
TEST_F(Preferences, BrightnessChoices) {
    const struct {
        int choice;
        const char* br2;
    } cases[] = {{1, " /BR-100"}, {10, " /BR-10"}, {11, " /BR0"}, {12, " /BR10"}};
    for (const auto& c : cases) {
        FrontEnd run;
        run.add_files("", {"A.GIF"});
        // The bar starts on the value in force, so HOME takes it to choice 1 first; choice 12 then
        // needs 11 RIGHTs.
        const auto& screens = run.run(std::string(to_preferences) + repeat("DOWN", 4) + " ENTER | HOME" +
                                      repeat("RIGHT", c.choice - 1) + " ENTER ESC |");
        ASSERT_EQ(screens.size(), 2u);
        const Screen& box = screens[0];
        SCOPED_TRACE(box.dump());
        EXPECT_EQ(box.at(10, 33, 22), " BRIGHTNESS SELECTION ");
        EXPECT_EQ(box.at(11, 24, 40), "Dark                               Light");
        EXPECT_EQ(box.at(12, 24, 40), "1 2 3 4 5 6 7 8 9 1011121314151617181920");
        EXPECT_EQ(box.at(15, 33, 22), " DEFAULT SETTING = 11 ");
        EXPECT_EQ(box.ch(13, 24), 30);
        // Each choice takes two columns from column 24, so choice 20 begins at 24 + 19 * 2 = 62.
        EXPECT_EQ(box.ch(13, 62), 30);
        // Skips the four characters " /BR", leaving the number as the panel shows it: " /BR-100"
        // becomes "-100".
        const std::string value = std::string(c.br2).substr(4);
        std::string stored = run.field("SYSTEM", "BR2");
        // The field comes back padded with blanks. Were it all blanks, find_last_not_of would
        // return npos, npos + 1 wraps to 0 and the whole string is erased, so the comparison fails
        // without an exception.
        stored.erase(stored.find_last_not_of(' ') + 1);
        EXPECT_EQ(stored, c.br2) << "choice " << c.choice;
        EXPECT_EQ(screens[1].at(10, 43, 13 + value.size()), "BRIGHTNESS - " + value) << screens[1].dump();
    }
}

// The time is stored as 11000 for each second: 5 seconds are 55000, and the 7 typed in a later
// test is 77000.
TEST_F(Preferences, IntervalOfFiveSeconds) {
    const auto& screens = app.run(std::string(to_preferences) + repeat("DOWN", 5) + " ENTER | 5 ENTER ESC |");
    ASSERT_EQ(screens.size(), 2u);
    const Screen& box = screens[0];
    SCOPED_TRACE(box.dump());
    EXPECT_EQ(box.at(9, 31, 25), " TIME INTERVAL SELECTION ");
    // The character after "3." is the letter O. The comparison is exact, so this text changes only
    // together with the screen's.
    EXPECT_EQ(box.at(14, 29, 30), " DEFAULT SETTING = 3.O SECONDS");
    // The field shows the interval in force; the first digit typed replaces it.
    EXPECT_EQ(box.at(11, 26, 37), "ENTER IN THE TIME BETWEEN SLIDES [ 3]");
    EXPECT_EQ(box.at(12, 25, 39), "0 = VIEW INDEFINATELY ANY KEY TO RETURN");
    EXPECT_EQ(app.number("SYSTEM", "TESTIME1"), 55000);
    EXPECT_EQ(screens[1].at(11, 43, 35), "VIEWING TIME - 5.00 APPROX. SECONDS") << screens[1].dump();
}

// The second run of the same front end never opens the preferences, so what its panel shows must
// come from what the first run stored.
TEST_F(Preferences, ChoicesComeBackAtNextStart) {
    app.run(std::string(to_preferences) + " ENTER DOWN ENTER" + repeat("DOWN", 5) + " ENTER 0 ENTER ESC ESC");
    const auto& screens = app.run("ENTER |");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].at(5, 43, 34), "PRINTER TYPE - POSTSCRIPT - GRAY  ") << screens[0].dump();
    EXPECT_EQ(screens[0].at(11, 43, 35), "VIEWING TIME - INDEFINATELY        ");
}

// Each menu opens on the value in force, and the preferences menu's bar on
// the row last chosen: a choice made, then its menu opened again and Enter
// pressed at once, keeps the choice.
TEST(MenusOpenOnTheValueInForce, EnterAtOnceKeepsIt) {
    const std::string save = " HOME" + repeat("DOWN", 4) + " ENTER";
    // In each key string the choice is made first, then its menu is opened and left with Enter
    // alone. HOME RIGHT RIGHT is brightness choice 3, hence (3 - 11) * 10 = -80. The two scaling
    // cases also need the save keys before the field is read.
    const struct {
        const char* name;
        std::string keys;
        const char* field;
        const char* stored;
    } cases[] = {
        {"printer", "F2 ENTER END ENTER ENTER ENTER ESC", "PDRV1", " /OD5"},
        {"brightness", "F2" + repeat("DOWN", 4) + " ENTER HOME RIGHT RIGHT ENTER ENTER ENTER ESC", "BR2", " /BR-80 "},
        {"scaling, Esc keeps it", "F2 DOWN ENTER HOME DOWN DOWN ENTER ESC ENTER ENTER" + save + " ESC", "SCALE1", " /SS"},
        {"window size", "F2 DOWN ENTER HOME DOWN DOWN DOWN ENTER HOME DOWN DOWN ENTER ENTER ENTER" + save + " ESC",
         "WINDOW1", "1/2 SIZE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrontEnd app(testing_support::Settings{{"PIXMATE_VIDEO", "svga:14:512"}});
        app.add_files("", {"A.GIF"});
        app.run("ENTER " + c.keys);
        EXPECT_EQ(app.field("SYSTEM", c.field), c.stored);
    }
    // The viewing time is a numeric field, read with number() instead of field(), so it stands
    // apart from the table.
    FrontEnd app;
    app.add_files("", {"A.GIF"});
    app.run("ENTER F2" + repeat("DOWN", 5) + " ENTER 7 ENTER ENTER ENTER ESC");
    EXPECT_EQ(app.number("SYSTEM", "TESTIME1"), 77000);
}

class ScalingOnSvga512 : public Preferences {
protected:
    ScalingOnSvga512() : Preferences({{"PIXMATE_VIDEO", "svga:14:512"}}) {}
};

// F2, VIEWING SCALE, WINDOW DISPLAY SIZE, CUSTOM WINDOW. The menus open on
// the value in force: HOME takes the bar to the first row.
const std::string to_custom_form = std::string(to_preferences) + " DOWN ENTER HOME" + repeat("DOWN", 3) +
                                   " ENTER HOME" + repeat("DOWN", 5) + " ENTER";
// From the scaling menu: SAVE SYSTEM PREFERENCES, then out of the preferences.
const std::string save_and_leave = " HOME" + repeat("DOWN", 4) + " ENTER ESC";

// Each pass through the form takes one off. 641 is accepted and comes back as 640; the two Enters
// that confirm the form again store 639. The height of 100 ends two lower as well, at 98.
TEST_F(ScalingOnSvga512, CustomWidthOfLimitComesBackLowered) {
    const auto& screens =
        app.run(to_custom_form + " | 6 4 1 ENTER 1 0 0 ENTER | ENTER ENTER" + save_and_leave + " |");
    ASSERT_EQ(screens.size(), 3u);
    const Screen& form = screens[0];
    SCOPED_TRACE(form.dump());
    EXPECT_EQ(form.at(8, 27, 23), " CUSTOM DISPLAY WINDOW ");
    EXPECT_EQ(form.at(10, 25, 25), "SCREEN SIZE IS IN PIXELS.");
    EXPECT_EQ(form.at(11, 25, 29), "MAXIMUM SCREENSIZE IS 640x480");
    EXPECT_EQ(form.at(13, 25, 28), "ENTER IN SCREEN WIDTH  [   ]");
    EXPECT_EQ(form.at(15, 25, 28), "ENTER IN SCREEN HEIGTH [   ]");
    EXPECT_EQ(screens[1].at(13, 49, 3), "640") << screens[1].dump();
    // Fields are compared with their padding, so the trailing blanks in these strings count.
    EXPECT_EQ(app.field("SYSTEM", "WINDR1"), " /WR639 ");
    EXPECT_EQ(app.field("SYSTEM", "WINDB1"), " /WB98 ");
    EXPECT_EQ(app.field("SYSTEM", "WINDOW1"), "CUSTOM  ");
    EXPECT_EQ(screens[2].at(6, 43, 32), "WINDOW SIZE - CUSTOM - 639 x 98 ") << screens[2].dump();
}

// The switches hold the last column and row, counted from 0, so a whole screen of 640 x 480 is
// stored as 639 and 479.
TEST_F(ScalingOnSvga512, ZeroWidthAndHeightAreTheWholeScreen) {
    app.run(to_custom_form + " 0 ENTER 0 ENTER" + save_and_leave);
    EXPECT_EQ(app.field("SYSTEM", "WINDR1"), " /WR639 ");
    EXPECT_EQ(app.field("SYSTEM", "WINDB1"), " /WB479");
    EXPECT_EQ(app.field("SYSTEM", "MODE1"), " /M41");
}

// One side over the limit is enough: 700 x 100 is refused for its width. SPACE closes the box and
// the form is open again, where the last keys enter a width that fits.
TEST_F(ScalingOnSvga512, TooBigShowsWindowSizeError) {
    const auto& screens = app.run(to_custom_form + " 7 0 0 ENTER 1 0 0 ENTER | SPACE | 1 0 0 ENTER ENTER");
    ASSERT_EQ(screens.size(), 2u);
    const Screen& box = screens[0];
    SCOPED_TRACE(box.dump());
    EXPECT_EQ(box.at(10, 34, 19), " WINDOW SIZE ERROR ");
    EXPECT_EQ(box.at(12, 26, 35), "MAXIMUM WINDOW SIZE IS - 640 x 480 ");
    EXPECT_EQ(box.at(15, 30, 27), " PRESS ANY KEY TO CONTINUE.");
    EXPECT_EQ(app.tones().back().ticks, 7u);
    EXPECT_EQ(screens[1].at(8, 27, 23), " CUSTOM DISPLAY WINDOW ") << screens[1].dump();
}

TEST_F(Preferences, FixedWindowAndScaleOnSvga1024) {
    // 3/4 size in " /M43", stretch, saved.
    const auto& screens = app.run(std::string(to_preferences) + " DOWN ENTER HOME DOWN DOWN ENTER | HOME" +
                                  repeat("DOWN", 3) + " ENTER | HOME DOWN ENTER" + save_and_leave + " |");
    ASSERT_EQ(screens.size(), 3u);
    // SIZE TO SIZE is on row 10, so the two DOWNs chose row 12, and the star marks it as the scale
    // in force.
    EXPECT_EQ(screens[0].at(12, 23, 1), "*") << screens[0].dump();
    EXPECT_EQ(screens[0].at(8, 25, 26), " SCALING PREFERENCES MENU ");
    EXPECT_EQ(screens[0].at(10, 25, 29), "  SIZE TO SIZE               ");
    const Screen& sizes = screens[1];
    EXPECT_EQ(sizes.at(6, 30, 27), " IMAGE WINDOW DISPLAY SIZE ") << sizes.dump();
    EXPECT_EQ(sizes.at(8, 25, 16), "FULL SCREEN     ");
    EXPECT_EQ(sizes.at(13, 25, 16), "CUSTOM WINDOW   ");
    EXPECT_EQ(app.field("SYSTEM", "SCALE1"), " /SS");
    EXPECT_EQ(app.field("SYSTEM", "MODE1"), " /M43");
    // 3/4 of 1024 x 768 is 768 x 576, and the fixed size is stored as it is, without the one taken
    // off for a whole screen.
    EXPECT_EQ(app.field("SYSTEM", "WINDR1"), " /WR768 ");
    EXPECT_EQ(app.field("SYSTEM", "WINDB1"), " /WB576");
    EXPECT_EQ(app.field("SYSTEM", "WINDOW1"), "3/4 SIZE");
    EXPECT_EQ(screens[2].at(7, 43, 35), "PIXEL SCALE - STRETCH TO FIT       ") << screens[2].dump();
}

class OnVga : public Preferences {
protected:
    OnVga() : Preferences({{"PIXMATE_VIDEO", "vga"}}) {}
};

// Plays two visits to the preferences in one run. The second screen is taken between them, before
// VIDEO CARD TYPE is chosen, while the fields are read after the run and so hold what the
// detection left.
TEST_F(OnVga, WindowSizeRefusedAndCardDetectionSetsMode19) {
    // After the box the preferences menu stands on VIEWING SCALE again.
    const auto& screens = app.run(std::string(to_preferences) + " DOWN ENTER HOME" + repeat("DOWN", 3) +
                                  " ENTER | SPACE ENTER" + save_and_leave + " |" + " F2" + repeat("DOWN", 3) +
                                  " ENTER ESC |");
    ASSERT_EQ(screens.size(), 3u);
    const Screen& box = screens[0];
    SCOPED_TRACE(box.dump());
    EXPECT_EQ(box.at(10, 38, 13), " VIDEO ERROR ");
    EXPECT_EQ(box.at(13, 26, 37), "THIS OPTION IS ONLY AVAILABLE IN SVGA");
    EXPECT_EQ(box.at(16, 30, 27), " PRESS ANY KEY TO CONTINUE.");
    // The refusal closes the scaling menu; the card detection then sets the mode.
    EXPECT_EQ(screens[1].at(9, 43, 16), "VIDEO MODE - VGA") << screens[1].dump();
    EXPECT_EQ(app.field("SYSTEM", "MODE1"), " /M19");
    EXPECT_EQ(app.field("SYSTEM", "VIDEO20"), "VGA ");
}

}  // namespace
}  // namespace frontend_test
