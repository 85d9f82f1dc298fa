// The browser as a user sees it: the screen, the keys of the key map, the
// boxes, and what they leave on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "frontend/browser_screen.h"
#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

// Blank prompt (C:\), then the browser (no logo to wait on).
constexpr const char* to_browser = "ENTER";

class Browser : public ::testing::Test {
protected:
    void SetUp() override { app.add_files("", {"APPLE.GIF", "BANANA.PCX", "CHERRY.BMP"}); }
    FrontEnd app;
};

TEST_F(Browser, ScreenShowsFramesKeysSettingsAndRows) {
    const auto& screens = app.run(std::string(to_browser) + " |");
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];
    SCOPED_TRACE(s.dump());

    EXPECT_EQ(s.at(0, 32, 18), " PIX-MATE II PLUS ");
    EXPECT_EQ(s.attr(0, 33), attribute("rg+/rb+"));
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

    const struct {
        int row, name_column;
        const char* name;
        int label_column;
        const char* label;
    } keys[] = {{22, 2, "F2", 4, "Preferences"},          {22, 18, "F3", 20, "Mark All"},
                {22, 31, "F4", 33, "Unmark All"},         {24, 49, "Ctrl+F8", 56, "View & Print Screen"},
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
    for (const auto& line : panel) EXPECT_EQ(s.at(line.row, 43, std::strlen(line.text)), line.text);
    EXPECT_EQ(s.attr(5, 43), attribute("G+/RB+"));
    EXPECT_EQ(s.attr(12, 43), attribute("W+/RB+"));

    // Headings and the files in listing order.
    EXPECT_EQ(s.at(2, 3, 5), "FILES");
    EXPECT_NE(s.at(2, 3, 36).find("MARKED"), std::string::npos);
    EXPECT_EQ(s.at(4, 3, 8), "APPLE   ");
    EXPECT_EQ(s.at(5, 3, 8), "BANANA  ");
    EXPECT_EQ(s.at(6, 3, 8), "CHERRY  ");
    EXPECT_EQ(s.at(6, 18, 3), "BMP");
}

TEST_F(Browser, EnterTogglesMarkAndMarksStayInTable) {
    const auto& screens = app.run(std::string(to_browser) + " DOWN ENTER | ENTER |");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].ch(5, 24), '*') << screens[0].dump();
    EXPECT_EQ(screens[0].ch(4, 24), ' ') << screens[0].dump();
    EXPECT_EQ(screens[1].ch(5, 24), ' ') << screens[1].dump();
}

TEST_F(Browser, MarkAllAndUnmarkAllKeepTheHighlight) {
    // The highlight stays on CHERRY: Ctrl+F5 then deletes that file.
    const auto& screens = app.run(std::string(to_browser) + " DOWN DOWN F3 | F4 | CTRL+F5");
    ASSERT_EQ(screens.size(), 2u);
    for (int row = 4; row <= 6; ++row) {
        EXPECT_EQ(screens[0].ch(row, 24), '*') << screens[0].dump();
        EXPECT_EQ(screens[1].ch(row, 24), ' ') << screens[1].dump();
    }
    EXPECT_TRUE(fs::exists(app.dir().path() / "APPLE.GIF"));
    EXPECT_FALSE(fs::exists(app.dir().path() / "CHERRY.BMP"));
}

TEST_F(Browser, CtrlF5RemovesFileFromDiskAndRowFromBrowse) {
    const auto& screens = app.run(std::string(to_browser) + " DOWN CTRL+F5 |");
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];
    EXPECT_FALSE(fs::exists(app.dir().path() / "BANANA.PCX"));
    EXPECT_TRUE(fs::exists(app.dir().path() / "APPLE.GIF"));
    EXPECT_EQ(s.at(4, 3, 8), "APPLE   ") << s.dump();
    EXPECT_EQ(s.at(5, 3, 8), "CHERRY  ") << s.dump();
    EXPECT_EQ(s.at(6, 3, 8), "        ") << s.dump();
}

TEST_F(Browser, EscRemovesIndexFilesAndIsSilentWithoutThem) {
    app.home().write("MARKED.NTX", "x");
    app.home().write("DEL.NTX", "x");
    const auto& screens = app.run(std::string(to_browser) + " ESC |");
    EXPECT_TRUE(screens.empty()) << "Esc ended the program without waiting";
    EXPECT_FALSE(fs::exists(app.home().path() / "MARKED.NTX"));
    EXPECT_FALSE(fs::exists(app.home().path() / "DEL.NTX"));

    FrontEnd again;
    again.add_files("", {"ONE.GIF"});
    EXPECT_TRUE(again.run(std::string(to_browser) + " ESC |").empty());
    const std::string page = host::text_page_utf8(again.machine().text);
    EXPECT_EQ(page.find_first_not_of(" \n"), std::string::npos) << page;
}

TEST_F(Browser, MovingPastEitherEndShowsABoxWithTone) {
    const auto& screens = app.run(std::string(to_browser) + " UP | SPACE DOWN DOWN DOWN |");
    ASSERT_EQ(screens.size(), 2u);
    const struct {
        const Screen& screen;
        const char* first;
        const char* second;
    } boxes[] = {{screens[0], "YOU ARE AT THE BEGINNING OF", "THE FILE SELECTION."},
                 {screens[1], "YOU ARE AT THE END OF THE", "FILE SELECTION."}};
    for (const auto& box : boxes) {
        const Screen& s = box.screen;
        SCOPED_TRACE(s.dump());
        EXPECT_EQ(s.ch(10, 23), 201);
        EXPECT_EQ(s.ch(16, 64), 188);
        EXPECT_EQ(s.at(10, 33, 22), " FILE SELECTION ERROR ");
        EXPECT_EQ(s.at(12, 31, std::strlen(box.first)), box.first);
        EXPECT_EQ(s.at(13, 31, std::strlen(box.second)), box.second);
        EXPECT_EQ(s.at(16, 30, 27), " PRESS ANY KEY TO CONTINUE.");
        EXPECT_EQ(s.attr(12, 31), attribute("w/r+"));
        // The shadow: down the column left of the frame and along the row below.
        EXPECT_NE(s.ch(10, 22), 176);
        EXPECT_EQ(s.ch(11, 22), 176);
        EXPECT_EQ(s.ch(16, 22), 176);
        EXPECT_EQ(s.ch(17, 22), 176);
        EXPECT_EQ(s.ch(17, 63), 176);
        EXPECT_EQ(s.attr(17, 40), attribute("n+"));
    }
    ASSERT_GE(app.tones().size(), 2u);
    EXPECT_EQ(app.tones()[0].frequency, 600u);
    EXPECT_EQ(app.tones()[0].ticks, 3u);
}

TEST_F(Browser, KeyPressedAtABoxIsCarriedOut) {
    // F3 dismisses the box and then marks every row.
    const auto& screens = app.run(std::string(to_browser) + " UP F3 |");
    ASSERT_EQ(screens.size(), 1u);
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(screens[0].ch(row, 24), '*') << screens[0].dump();
}

TEST_F(Browser, EmptiedTableShowsFileErrorUntilEsc) {
    FrontEnd one;
    one.add_files("", {"ONLY.GIF"});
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
        engine.QV_ANY = [&](std::string_view) { return std::string(c.logo_answer); };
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
    std::string all;
    for (const Screen& screen : screens) all += screen.dump();
    ASSERT_EQ(screens.size(), 6u) << all;
    const char* refused[] = {"DATABASE.DBF", "PIXMATE.GIF", "SYSTEM.DBF"};
    for (int i = 0; i < 3; ++i) {
        const Screen& box = screens[2 * i];
        SCOPED_TRACE(box.dump());
        EXPECT_EQ(box.at(10, 37, 14), " DELETE ERROR ");
        EXPECT_EQ(box.at(12, 26, 15 + std::strlen(refused[i])), std::string("PIX-MATE NEEDS ") + refused[i]);
        EXPECT_EQ(box.at(16, 30, 27), " PRESS ANY KEY TO CONTINUE.");
        // The browser comes back with the row still there.
        EXPECT_NE(screens[2 * i + 1].dump().find("│" + std::string(refused[i]).substr(0, std::strcspn(refused[i], ".")) + " "), std::string::npos)
            << screens[2 * i + 1].dump();
    }
    for (const char* name : {"DATABASE.DBF", "PIXMATE.GIF", "SYSTEM.DBF", "RGH.TXT"})
        EXPECT_TRUE(fs::exists(app.dir().path() / name)) << name;
    size_t error_tones = 0;
    for (const machine::Tone& tone : app.tones()) error_tones += tone.frequency == 600;
    EXPECT_EQ(error_tones, 3u);
}

TEST_F(Browser, F1ListsTheKeysAndGivesTheScreenBack) {
    const auto& screens = app.run("ENTER | F1 | SPACE |");
    ASSERT_EQ(screens.size(), 3u);
    const Screen& help = screens[1];
    SCOPED_TRACE(help.dump());
    EXPECT_NE(help.dump().find(" HELP - THE FILE BROWSER "), std::string::npos);
    for (const char* key : {"ENTER", "F2", "F3 / F4", "F8", "F10", "CTRL+F5", "CTRL+F6", "CTRL+F8", "ESC"})
        EXPECT_NE(help.dump().find(std::string(key) + " "), std::string::npos) << key;
    EXPECT_NE(help.dump().find("PRESS ANY KEY TO CONTINUE."), std::string::npos);
    for (int row = 0; row < machine::TextPage::rows; ++row)
        for (int column = 0; column < machine::TextPage::columns; ++column) {
            ASSERT_EQ(screens[2].ch(row, column), screens[0].ch(row, column)) << row << "," << column;
            ASSERT_EQ(screens[2].attr(row, column), screens[0].attr(row, column)) << row << "," << column;
        }
}

TEST(BrowserScroll, MarkFollowsTheRecord) {
    FrontEnd app;
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back("PIC" + std::to_string(1000 + i) + ".GIF");
    app.add_files("", names);
    std::string script = std::string(to_browser) + " |";
    for (int i = 0; i < 11; ++i) script += " DOWN";
    script += " |";
    const auto& screens = app.run(script);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].ch(4, 39), 25) << screens[0].dump();
    EXPECT_EQ(screens[0].ch(5, 39), 177);
    const Screen& s = screens[1];
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s.ch(4, 39), 18);
    EXPECT_EQ(s.ch(20, 39), 18);
    for (int row = 5; row <= 19; ++row) EXPECT_EQ(s.ch(row, 39), row == 7 ? 177 : ' ') << "row " << row;
}

}  // namespace
}  // namespace frontend_test
