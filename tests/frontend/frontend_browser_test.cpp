// The browser as a user sees it: the screen, the keys of the key map, the
// boxes, and what they leave on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "frontend/browser_screen.h"
#include "frontend/file_table.h"
#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

// Blank prompt (C:\), then the browser (no logo to wait on).
constexpr const char* to_browser = "ENTER";

// Googletest builds a new fixture for each test, so marks and deletions in one test do not reach
// the next. The three names are in alphabetical order and land on rows 4, 5 and 6, which the tests
// below count on.
class Browser : public ::testing::Test {
protected:
    void SetUp() override { app.add_files("", {"APPLE.GIF", "BANANA.PCX", "CHERRY.BMP"}); }
    FrontEnd app;
};

TEST_F(Browser, ScreenShowsFramesKeysSettingsAndRows) {
    // Each "|" in a key script keeps a copy of the screen at that point, and run returns the
    // copies in order. Rows and columns count from 0.
    const auto& screens = app.run(std::string(to_browser) + " |");
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];
    SCOPED_TRACE(s.dump());

    EXPECT_EQ(s.at(0, 32, 18), " PIX-MATE II PLUS ");
    EXPECT_EQ(s.attr(0, 33), attribute("rg+/rb+"));
    // The expected date comes from the program's own function, so this checks where the date
    // stands and not how it is worked out.
    EXPECT_EQ(s.at(0, 70, 8), frontend::title_date());
    EXPECT_EQ(s.at(2, 43, 24), " VIEW AND PRINT SETTINGS");
    EXPECT_EQ(s.attr(2, 44), attribute("G+/RB+"));

    // Frames, the panel's separator and the junctions of the browse.
    const struct {
        int row, column;
        uint8_t ch;
    } cells[] = {{1, 2, 218},   {21, 40, 217}, {1, 42, 218},  {3, 79, 217},  {4, 42, 218},  {21, 79, 217},
                 {13, 42, 195}, {13, 60, 196}, {13, 79, 180}, {3, 2, 198},   {3, 40, 181},  {3, 38, 209},
                 {4, 38, 179},  {20, 38, 179}, {21, 38, 193}, {21, 16, 193}, {21, 22, 193}, {21, 31, 193},
                 {4, 39, 25},   {20, 39, 18},  {9, 39, 177}};  // record 1 of 3 is a third of the way
    for (const auto& c : cells) EXPECT_EQ(s.ch(c.row, c.column), c.ch) << "at " << c.row << "," << c.column;

    // Each label starts in the column right after its key name, with no blank between: Ctrl+F8
    // starts in column 47 and is 7 long, so its label starts in column 54. Changing a name moves
    // its label too.
    const struct {
        int row, name_column;
        const char* name;
        int label_column;
        const char* label;
    } keys[] = {{22, 2, "F2", 4, "Preferences"},          {22, 18, "F3", 20, "Mark All"},
                {22, 31, "F4", 33, "Unmark All"},         {24, 47, "Ctrl+F8", 54, "View & Print Screen"},
                {24, 74, "F1", 76, "Help"},
                {24, 2, "Ctrl+F5", 9, "Delete File"},     {24, 23, "Ctrl+F6", 30, "Change Drive\\Dir"},
                {22, 46, "F8", 48, "Print Image/s"},      {22, 64, "F10", 67, "View Image/s"}};
    for (const auto& k : keys) {
        EXPECT_EQ(s.at(k.row, k.name_column, std::strlen(k.name)), k.name);
        EXPECT_EQ(s.attr(k.row, k.name_column), attribute("G+/RB+")) << k.name;
        EXPECT_EQ(s.at(k.row, k.label_column, std::strlen(k.label)), k.label);
        EXPECT_EQ(s.attr(k.row, k.label_column), attribute("w+/rb+")) << k.label;
    }

    // The first-run settings.
    const struct {
        int row;
        const char* text;
    } panel[] = {{5, "PRINTER TYPE - HP LASERJET II/III "},
                 {6, "WINDOW SIZE - FULL     - 639 x 479 "},
                 {7, "PIXEL SCALE - BEST FIT-PROPORTIONAL"},
                 {8, "VIDEO CARD - SUPER VGA - 640 x 480 "},
                 {9, "VIDEO MODE - SVGA"},
                 {10, "BRIGHTNESS - 0 "},
                 {11, "VIEWING TIME - 3.00 APPROX. SECONDS"},
                 {12, "DRIVE\\DIRECTORY - C:\\"}};
    // Only as many columns as the expected text has are compared, so the blanks that end some of
    // these texts are part of the check.
    for (const auto& line : panel) EXPECT_EQ(s.at(line.row, 43, std::strlen(line.text)), line.text);
    EXPECT_EQ(s.attr(5, 43), attribute("G+/RB+"));
    EXPECT_EQ(s.attr(12, 43), attribute("W+/RB+"));

    // Headings and the files in listing order.
    EXPECT_EQ(s.at(2, 3, 5), "FILES");
    // The heading may stand anywhere in columns 3 to 38, the inside of the file frame; its exact
    // column is left open.
    EXPECT_NE(s.at(2, 3, 36).find("MARKED"), std::string::npos);
    // Names are compared over eight columns, blanks included, so a longer name that merely begins
    // with APPLE would fail.
    EXPECT_EQ(s.at(4, 3, 8), "APPLE   ");
    EXPECT_EQ(s.at(5, 3, 8), "BANANA  ");
    EXPECT_EQ(s.at(6, 3, 8), "CHERRY  ");
    EXPECT_EQ(s.at(6, 18, 3), "BMP");
}

TEST_F(Browser, EnterTogglesMarkAndMarksStayInTable) {
    // Enter marks the row without moving the highlight: the second Enter meets BANANA on row 5
    // again and takes the mark off. Column 24 holds the mark.
    const auto& screens = app.run(std::string(to_browser) + " DOWN ENTER | ENTER |");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].ch(5, 24), '*') << screens[0].dump();
    EXPECT_EQ(screens[0].ch(4, 24), ' ') << screens[0].dump();
    EXPECT_EQ(screens[1].ch(5, 24), ' ') << screens[1].dump();
}

TEST_F(Browser, MarkAllAndUnmarkAllKeepTheHighlight) {
    // The highlight stays on CHERRY: Ctrl+F5 then deletes that file.
    const auto& screens = app.run(std::string(to_browser) + " DOWN DOWN F3 | F4 | CTRL+F5");
    // Nothing is kept after Ctrl+F5, so there are two screens, and the deletion is checked on
    // disk.
    ASSERT_EQ(screens.size(), 2u);
    for (int row = 4; row <= 6; ++row) {
        EXPECT_EQ(screens[0].ch(row, 24), '*') << screens[0].dump();
        EXPECT_EQ(screens[1].ch(row, 24), ' ') << screens[1].dump();
    }
    EXPECT_TRUE(fs::exists(app.dir().path() / "APPLE.GIF"));
    EXPECT_FALSE(fs::exists(app.dir().path() / "CHERRY.BMP"));
}

// A person leaving a slide show presses Esc twice: the second, typed while
// the picture was drawn or shown, is the show's and not the browser's.
TEST(SlideShow, TwoEscsEndTheShowAndLeaveTheBrowserOpen) {
    const struct {
        const char* when;
        bool taken_while_drawing;
    } cases[] = {{"while drawn", true}, {"while shown", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        FrontEnd app;
        app.add_files("", {"APPLE.GIF", "BANANA.PCX"});
        frontend::EngineCalls engine;
        // This stands in for the engine's view call. The request for the logo gets "13", so
        // start-up does not wait for a key on a logo; any other request is a picture of the show
        // and has two Escs typed into it.
        engine.QV_ANY = [&](std::string_view command) {
            if (command.find("PIXMATE.GIF") != std::string_view::npos) return std::string("13");  // no logo
            machine::KeyboardBios& keyboard = app.machine().keyboard;
            keyboard.put(machine::Key{0x1B, 0x01});
            keyboard.put(machine::Key{0x1B, 0x01});
            // Here both Escs are still in the keyboard buffer when the picture is reported as
            // shown, so the show's own wait meets the first.
            if (!c.taken_while_drawing) return std::string("00000000");
            // Here the engine uses up one Esc and answers "20", the code for a stopped drawing,
            // which leaves the second Esc in the buffer for the program to deal with.
            keyboard.take();  // the engine's Esc poll
            return std::string("20");
        };
        engine.QV_TEXT = [](std::string_view) { return std::string("00"); };
        const auto& screens = app.run("ENTER F3 F10 | DOWN |", engine);
        // Had the second Esc reached the browser, the program would have ended before both screens
        // were kept. The count is asserted because the lines below index the list.
        ASSERT_EQ(screens.size(), 2u) << "the program ended";
        EXPECT_EQ(screens[0].at(0, 32, 18), " PIX-MATE II PLUS ") << screens[0].dump();
        // F3 marked both files and the show stopped at APPLE, so BANANA must still carry its mark.
        EXPECT_NE(screens[0].dump().find("│BANANA       │ PCX │ *"), std::string::npos) << screens[0].dump();
    }
}

TEST(Deleting, ALongPathEndsAtThePanelFrameWithTheFileName) {
    const struct {
        const char* folder;
        const char* shown;  // columns 43 to 78, inside the frame on column 79
    } cases[] = {
        {"PIX", "DELETING FILE - C:\\PIX\\PICTURES.GIF"},
        {"LONGFOLDERNA", "DELETING FILE - ...ERNA\\PICTURES.GIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        FrontEnd app;
        app.add_files(c.folder, {"PICTURES.GIF"});
        frontend::Globals g;
        // The folder ends with a backslash because the file name is joined straight on to it.
        g.DRIVE = std::string("C:\\") + c.folder + "\\";
        // The deletion is called directly, without the browser, so the table it reads is built by
        // hand inside the callback. The file to delete is the table's current row, as only the
        // globals are passed.
        app.run_with_keys("", [&] {
            frontend::create_file_table();
            frontend::toolkit::Table& table = frontend::toolkit::table();
            table.append_blank();
            table.replace("FILES", "PICTURES");
            table.replace("EXT", "GIF");
            table.go_top();
            frontend::delete_current_file(g);
        });
        const Screen s{app.machine().text};
        // The 37 columns compared run from 43 to 79, one more than the message may fill. "DELETING
        // FILE - " takes 16, which leaves 20 for the path: C:\LONGFOLDERNA\PICTURES.GIF has 28 and
        // is cut to "..." and its last 17. Column 79 must stay blank, since the frame is not drawn
        // in this test.
        EXPECT_EQ(s.at(14, 43, 37), std::string(c.shown) + std::string(37 - std::strlen(c.shown), ' ')) << s.dump();
        EXPECT_FALSE(fs::exists(app.dir().path() / c.folder / "PICTURES.GIF"));
    }
}

TEST_F(Browser, CtrlF5RemovesFileFromDiskAndRowFromBrowse) {
    const auto& screens = app.run(std::string(to_browser) + " DOWN CTRL+F5 |");
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];
    EXPECT_FALSE(fs::exists(app.dir().path() / "BANANA.PCX"));
    EXPECT_TRUE(fs::exists(app.dir().path() / "APPLE.GIF"));
    // The rows close up after the deletion: CHERRY moves from row 6 to row 5, and row 6 must be
    // cleared rather than keep its old text.
    EXPECT_EQ(s.at(4, 3, 8), "APPLE   ") << s.dump();
    EXPECT_EQ(s.at(5, 3, 8), "CHERRY  ") << s.dump();
    EXPECT_EQ(s.at(6, 3, 8), "        ") << s.dump();
}

TEST_F(Browser, EscRemovesIndexFilesAndIsSilentWithoutThem) {
    // One byte is enough here: the files are removed by name, whatever they hold.
    app.home().write("MARKED.NTX", "x");
    app.home().write("DEL.NTX", "x");
    // The "|" after Esc is never reached when the program ends at once, so an empty list is the
    // proof that it did not wait for another key.
    const auto& screens = app.run(std::string(to_browser) + " ESC |");
    EXPECT_TRUE(screens.empty()) << "Esc ended the program without waiting";
    EXPECT_FALSE(fs::exists(app.home().path() / "MARKED.NTX"));
    EXPECT_FALSE(fs::exists(app.home().path() / "DEL.NTX"));

    // A second machine with a home of its own, where no index files were planted. The page must be
    // blank at the end, so a message about files not found would fail the test.
    FrontEnd again;
    again.add_files("", {"ONE.GIF"});
    EXPECT_TRUE(again.run(std::string(to_browser) + " ESC |").empty());
    const std::string page = host::text_page_utf8(again.machine().text);
    EXPECT_EQ(page.find_first_not_of(" \n"), std::string::npos) << page;
}

// Every cell alike, but those of `skip_row`.
void expect_same_screen(const Screen& before, const Screen& after, int skip_row = -1) {
    for (int row = 0; row < machine::TextPage::rows; ++row)
        for (int column = 0; column < machine::TextPage::columns; ++column) {
            // The default of -1 matches no row, so the whole screen is compared unless a caller
            // names a row.
            if (row == skip_row) continue;
            // An ASSERT leaves only this function, not the test that called it. It stops at the
            // first cell that differs, which gives one message with the screen instead of one for
            // each cell.
            ASSERT_EQ(after.ch(row, column), before.ch(row, column)) << row << "," << column << "\n" << after.dump();
            ASSERT_EQ(after.attr(row, column), before.attr(row, column)) << row << "," << column;
        }
}

TEST_F(Browser, MovingPastEitherEndOnlySounds) {
    // With three files, two of the four Downs move and two are refused; the last two Ups climb
    // back to the first row in silence.
    const auto& screens = app.run(std::string(to_browser) + " | UP | DOWN DOWN DOWN DOWN | UP UP |");
    ASSERT_EQ(screens.size(), 4u);
    // No box: the browse stands as it was, on the first row and then the last.
    expect_same_screen(screens[0], screens[1]);
    // The cell at row 20, column 39 holds 24 on the last record, where it holds 18 on the first.
    EXPECT_EQ(screens[2].ch(20, 39), 24) << screens[2].dump();
    // Row 10 is where the error boxes checked in this file carry their titles, so a box opened
    // here would show along it.
    for (int column = 23; column <= 64; ++column) EXPECT_NE(screens[2].ch(10, column), 205) << column;
    ASSERT_EQ(app.tones().size(), 3u);  // Up on the first row, Down twice on the last
    for (const machine::Tone& tone : app.tones()) {
        EXPECT_EQ(tone.frequency, 600u);
        EXPECT_EQ(tone.ticks, 3u);
    }
}

// The key that closes a box or a menu does nothing else: Esc leaves the
// browser open and as it was, every preference as it stood.
TEST(ClosingKeys, EscOnEveryBoxAndMenuLeavesTheBrowserAsItWas) {
    const struct {
        const char* name;
        const char* keys;
        const char* video;
    } cases[] = {
        {"help", "F1 ESC", "svga:14:512"},
        {"preferences", "F2 ESC", "svga:14:512"},
        {"printer", "F2 ENTER ESC ESC", "svga:14:512"},
        {"scaling", "F2 DOWN ENTER ESC ESC", "svga:14:512"},
        // The refusal follows a card check, which names the card found on row 9.
        {"video error", "F2 DOWN ENTER HOME DOWN DOWN DOWN ENTER ESC ESC", "vga"},
        {"window size", "F2 DOWN ENTER HOME DOWN DOWN DOWN ENTER ESC ESC ESC", "svga:14:512"},
        {"custom width", "F2 DOWN ENTER HOME DOWN DOWN DOWN ENTER END ENTER ESC ESC ESC", "svga:14:512"},
        {"custom height", "F2 DOWN ENTER HOME DOWN DOWN DOWN ENTER END ENTER 5 ENTER ESC ESC ESC", "svga:14:512"},
        {"brightness", "F2 DOWN DOWN DOWN DOWN ENTER ESC ESC", "svga:14:512"},
        {"interval", "F2 DOWN DOWN DOWN DOWN DOWN ENTER ESC ESC", "svga:14:512"},
        {"Enter on help", "F1 ENTER", "svga:14:512"},
        {"F3 on help", "F1 F3", "svga:14:512"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The video setting decides which box the same keys reach: with "vga" the window size
        // choice is refused, while with "svga:14:512" it opens the window size menu.
        FrontEnd app(testing_support::Settings{{"PIXMATE_VIDEO", c.video}});
        app.add_files("", {"APPLE.GIF", "BANANA.PCX"});
        // Down comes first so that a leaked key would show: a stray Enter would mark BANANA, a
        // stray F3 would mark both files, and a stray Esc would end the program before the second
        // screen.
        const auto& screens = app.run(std::string(to_browser) + " DOWN | " + c.keys + " |");
        ASSERT_EQ(screens.size(), 2u) << "the browser did not come back";
        // The card check rewrites row 9 in the vga case, so that row alone is left out. The
        // std::string makes this a comparison of text and not of pointers.
        expect_same_screen(screens[0], screens[1], std::string(c.video) == "vga" ? 9 : -1);
    }
}

TEST(ClosingKeys, KeyAtARefusalBoxOnlyClosesIt) {
    for (const char* key : {"ESC", "F3", "ENTER"}) {
        SCOPED_TRACE(key);
        FrontEnd app;
        // Kept on drive C: itself, as in DOS, the root of C: lists
        // DATABASE.DBF first: Ctrl+F5 is refused in a box.
        app.machine().dos.set_own_file_places({});
        // Each of the three keys means something to the browser: Esc ends it, F3 marks all and
        // Enter marks the row. The last screen matching the first shows that the key went no
        // further than the box.
        const auto& screens = app.run(std::string("C ENTER | CTRL+F5 | ") + key + " |");
        ASSERT_EQ(screens.size(), 3u);
        EXPECT_EQ(screens[1].at(10, 37, 14), " DELETE ERROR ") << screens[1].dump();
        expect_same_screen(screens[0], screens[2]);
    }
}

TEST_F(Browser, EmptiedTableShowsFileErrorUntilEsc) {
    FrontEnd one;
    one.add_files("", {"ONLY.GIF"});
    // Ctrl+F5 removes the only file, which brings up the box. Space must not close it, so both
    // screens are held to the same text.
    const auto& screens = one.run(std::string(to_browser) + " CTRL+F5 | SPACE |");
    ASSERT_EQ(screens.size(), 2u);
    for (const Screen& s : screens) {
        EXPECT_EQ(s.at(10, 38, 12), " FILE ERROR ") << s.dump();
        EXPECT_EQ(s.at(12, 26, 38), "THERE ARE NO FILES IN THIS DIRECTORY, ");
        EXPECT_EQ(s.at(13, 26, 32), "OR THE DIRECTORY DOES NOT EXIST.");
    }
    EXPECT_FALSE(fs::exists(one.dir().path() / "ONLY.GIF"));
}

TEST(StartUp, WaitsOnTheLogoOnlyWhenItIsShown) {
    const struct {
        const char* logo_answer;
        bool waits;
    } cases[] = {{"13", false}, {"00000000", true}, {"06000000", true}};  // a corrected view has drawn it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logo_answer);
        FrontEnd app;
        app.add_files("", {"APPLE.GIF"});
        frontend::EngineCalls engine;
        // The view call gives the same answer whatever it is asked, so the logo's answer alone
        // decides whether start-up waits.
        engine.QV_ANY = [&](std::string_view) { return std::string(c.logo_answer); };
        // The script has a single key before the screen is kept. Without a logo that Enter is
        // enough to reach the browser; with one the program is still waiting ahead of it, and has
        // sounded one tone.
        const auto& screens = app.run("ENTER |", engine);
        ASSERT_EQ(screens.size(), 1u);
        // Without a logo the first wait is the browser's, not a blank screen's.
        EXPECT_EQ(screens[0].at(0, 32, 18) == " PIX-MATE II PLUS ", !c.waits) << screens[0].dump();
        EXPECT_EQ(app.tones().size(), c.waits ? 1u : 0u);
    }
}

TEST(WorkingFiles, CtrlF5RefusesTheProgramsOwnFiles) {
    FrontEnd app;
    // Kept on drive C: itself, as the program kept them in DOS.
    app.machine().dos.set_own_file_places({});
    app.dir().write("PIXMATE.GIF", "x");
    app.dir().write("NOTES.TXT", "x");
    // The root of C: is the program's folder: DATABASE.DBF, NOTES.TXT,
    // PIXMATE.GIF and SYSTEM.DBF, one after another (RGH.TXT is written
    // after the listing). A refused row keeps the highlight.
    const auto& screens = app.run("C ENTER CTRL+F5 | SPACE | DOWN DOWN CTRL+F5 | SPACE | DOWN CTRL+F5 | SPACE |");
    // The screens are joined so that a wrong count prints them all and shows where the script went
    // astray.
    std::string all;
    for (const Screen& screen : screens) all += screen.dump();
    ASSERT_EQ(screens.size(), 6u) << all;
    const char* refused[] = {"DATABASE.DBF", "PIXMATE.GIF", "SYSTEM.DBF"};
    for (int i = 0; i < 3; ++i) {
        // The screens come in pairs: an even one shows the box, and the odd one after it shows the
        // browser once Space has closed the box.
        const Screen& box = screens[2 * i];
        SCOPED_TRACE(box.dump());
        EXPECT_EQ(box.at(10, 37, 14), " DELETE ERROR ");
        // "PIX-MATE NEEDS " is 15 characters long, and the name follows it directly.
        EXPECT_EQ(box.at(12, 26, 15 + std::strlen(refused[i])), std::string("PIX-MATE NEEDS ") + refused[i]);
        EXPECT_EQ(box.at(16, 30, 27), " PRESS ANY KEY TO CONTINUE.");
        // The browser comes back with the row still there.
        EXPECT_NE(screens[2 * i + 1].dump().find("│" + std::string(refused[i]).substr(0, std::strcspn(refused[i], ".")) + " "), std::string::npos)
            << screens[2 * i + 1].dump();
    }
    for (const char* name : {"DATABASE.DBF", "PIXMATE.GIF", "SYSTEM.DBF", "RGH.TXT"})
        EXPECT_TRUE(fs::exists(app.dir().path() / name)) << name;
    size_t error_tones = 0;
    // Only tones of 600 are counted, one for each refusal, so a tone of another pitch does not
    // upset the total.
    for (const machine::Tone& tone : app.tones()) error_tones += tone.frequency == 600;
    EXPECT_EQ(error_tones, 3u);
}

TEST_F(Browser, F1ListsTheKeysAndGivesTheScreenBack) {
    const auto& screens = app.run("ENTER | F1 | SPACE |");
    ASSERT_EQ(screens.size(), 3u);
    const Screen& help = screens[1];
    SCOPED_TRACE(help.dump());
    EXPECT_NE(help.dump().find(" HELP - THE FILE BROWSER "), std::string::npos);
    // The blank after the key keeps a longer word that starts the same way from passing for it.
    for (const char* key : {"ENTER", "F2", "F3 / F4", "F8", "F10", "CTRL+F5", "CTRL+F6", "CTRL+F8", "ESC"})
        EXPECT_NE(help.dump().find(std::string(key) + " "), std::string::npos) << key;
    EXPECT_NE(help.dump().find("PRESS ANY KEY TO CONTINUE."), std::string::npos);
    expect_whole_double_frame(help);
    // The help must give back characters and colours alike, so both are compared in every cell
    // with the screen from before F1.
    for (int row = 0; row < machine::TextPage::rows; ++row)
        for (int column = 0; column < machine::TextPage::columns; ++column) {
            ASSERT_EQ(screens[2].ch(row, column), screens[0].ch(row, column)) << row << "," << column;
            ASSERT_EQ(screens[2].attr(row, column), screens[0].attr(row, column)) << row << "," << column;
        }
}

TEST(BrowserScroll, MarkFollowsTheRecord) {
    FrontEnd app;
    std::vector<std::string> names;
    // Counting from 1000 keeps every number at four digits, so the order by name is also the order
    // by number, and each name stays within eight characters.
    for (int i = 0; i < 100; ++i) names.push_back("PIC" + std::to_string(1000 + i) + ".GIF");
    app.add_files("", names);
    std::string script = std::string(to_browser) + " |";
    // Eleven Downs from the first record lead to record 12 of 100.
    for (int i = 0; i < 11; ++i) script += " DOWN";
    script += " |";
    const auto& screens = app.run(script);
    ASSERT_EQ(screens.size(), 2u);
    // On the first record row 4 holds 25 and the mark stands directly below it, on row 5.
    EXPECT_EQ(screens[0].ch(4, 39), 25) << screens[0].dump();
    EXPECT_EQ(screens[0].ch(5, 39), 177);
    const Screen& s = screens[1];
    SCOPED_TRACE(s.dump());
    // Away from both ends of the list, the cells at rows 4 and 20 hold the same code, 18.
    EXPECT_EQ(s.ch(4, 39), 18);
    EXPECT_EQ(s.ch(20, 39), 18);
    // The mark goes by the record's place among all hundred: record 12 puts it on row 7, only two
    // rows down after eleven steps. The other rows of the track must be blank, so a mark left
    // behind on row 5 would fail.
    for (int row = 5; row <= 19; ++row) EXPECT_EQ(s.ch(row, 39), row == 7 ? 177 : ' ') << "row " << row;
}

}  // namespace
}  // namespace frontend_test
