// Names a person can read: the highlighted file's host name, size and time in
// the panel, sub-folders picked by their host names, a typed path longer than
// its field, and the DEL column of a big file.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/file_details.h"
#include "frontend/folder_menu.h"
#include "frontend/message_box.h"
#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

// The script that types a text into a field, one key a character.
std::string typed(const std::string& text) {
    std::string script;
    for (char c : text) script += c == ' ' ? std::string(" SPACE") : " " + std::string(1, c);
    return script;
}

constexpr int name_row = 18;
constexpr int details_width = 31;

// The panel's two name rows as one text, trailing blanks gone.
std::string panel_name(const Screen& s) {
    std::string name = s.at(name_row, 43, details_width) + s.at(name_row + 1, 43, details_width);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

TEST(FileDetails, PanelShowsTheHostNameBehindTheAlias) {
    const std::string sixty = "Holiday in Rome - the Colosseum at dusk, from the hill 1.jpg";
    ASSERT_EQ(sixty.size(), 60u);
    const struct {
        const char* host_name;
        std::string shown;  // in code page 437
    } cases[] = {
        {"IMG_20240612_183455.jpg", "IMG_20240612_183455.jpg"},
        {sixty.c_str(), sixty},
        // Longer than the two rows: cut in its middle, the extension kept.
        {"A very long file name that goes on and on past what two panel rows hold.jpeg",
         "A very long file name that goes on and o...anel rows hold.jpeg"},
        // What code page 437 has is shown as itself, the rest as a stand-in.
        {"caf\xc3\xa9 \xe5\x86\x99\xe7\x9c\x9f.gif", "caf\x82 ??.gif"},
        {"bad \xff byte.gif", "bad ? byte.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host_name);
        FrontEnd app;
        app.dir().write(std::string("PICS/") + c.host_name, "12345");
        const auto& screens = app.run(typed("C:\\PICS") + " ENTER |");
        ASSERT_EQ(screens.size(), 1u);
        const Screen& s = screens[0];
        SCOPED_TRACE(s.dump());
        EXPECT_EQ(panel_name(s), c.shown.substr(0, 62));
        EXPECT_EQ(s.at(name_row + 2, 43, 8), "5 BYTES ");
        EXPECT_EQ(s.attr(name_row, 43), attribute("G+/RB+"));
        // The panel's frame stands whole.
        for (int row = name_row; row <= name_row + 2; ++row) EXPECT_EQ(s.ch(row, 79), 179) << row;
    }
}

TEST(FileDetails, FollowTheHighlightByKeysAndClicks) {
    FrontEnd app;
    app.dir().write("PICS/IMG_20240612_183455.jpg", "1");
    app.dir().write("PICS/IMG_20240613_090000.jpg", "22");
    app.dir().write("PICS/SHORT.GIF", "333");
    // Taken on 12 June 2024 at 18:34, local time.
    std::tm taken{};
    taken.tm_year = 124;
    taken.tm_mon = 5;
    taken.tm_mday = 12;
    taken.tm_hour = 18;
    taken.tm_min = 34;
    taken.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&taken));
    fs::last_write_time(app.dir().path() / "PICS/SHORT.GIF", std::chrono::file_clock::from_sys(when));
    const auto& screens = app.run(typed("C:\\PICS") + " ENTER | DOWN | DOWN | UP |");
    ASSERT_EQ(screens.size(), 4u);
    std::vector<std::string> seen;
    for (const Screen& s : screens) seen.push_back(panel_name(s) + " / " + s.at(name_row + 2, 43, 23));
    // The aliases of the two long names sort in either order; the panel names
    // the row's own file each time.
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const std::string alias = screens[i].at(4 + int(i == 3 ? 1 : i), 3, 8);
        SCOPED_TRACE(screens[i].dump());
        if (alias.rfind("SHORT", 0) == 0)
            EXPECT_EQ(seen[i], "SHORT.GIF / 3 BYTES 06-12-24 18:34 ");
        else
            EXPECT_EQ(seen[i].substr(0, 4), "IMG_");
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_EQ(seen[3], seen[1]);
}

// A destination longer than its line keeps its end, the file's name, with
// "..." where it was cut.
TEST(FileDetails, ALongPrintDestinationSaysWhereItWasCut) {
    const std::string destination = "/srv/printing/spool/of/the/office/upstairs/PAGE.PRN";
    FrontEnd app({{"PIXMATE_PRN", destination}});
    app.add_files("", {"A.GIF"});
    const auto& screens = app.run("ENTER |");
    ASSERT_EQ(screens.size(), 1u);
    const std::string line = screens[0].at(15, 43, 31);
    EXPECT_EQ(line, "PRINTS TO - ...pstairs/PAGE.PRN") << screens[0].dump();
    EXPECT_EQ(screens[0].ch(15, 79), 179) << "the frame stands whole";
}

TEST(FileDetails, EmptyTableLeavesThePanelBlank) {
    FrontEnd app;
    app.dir().write("PICS/IMG_20240612_183455.jpg", "1");
    // The one file deleted: the browse shows the empty folder's box.
    const auto& screens = app.run(typed("C:\\PICS") + " ENTER CTRL+F5 |");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(panel_name(screens[0]), "") << screens[0].dump();
}

TEST(DelColumn, BigFilesShowTheirSizeInUnits) {
    const struct {
        uint64_t size;
        const char* shown;
    } cases[] = {
        {9999999, "     "},  // as the listing leaves it: blank
        {10000000, "9765K"},
        {12 << 20, "  12M"},
        {uint64_t(10) << 30, "10240M"},  // at most four digits: becomes "10G" below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        FrontEnd app;
        const fs::path file = app.dir().write("PICS/BIG.TIF", "");
        fs::resize_file(file, c.size);
        const auto& screens = app.run(typed("C:\\PICS") + " ENTER |");
        ASSERT_EQ(screens.size(), 1u);
        const Screen& s = screens[0];
        SCOPED_TRACE(s.dump());
        const std::string expected = std::string(c.shown).size() > 5 ? "  10G" : c.shown;
        EXPECT_EQ(s.at(4, 33, 5), expected);
        // The rest of the row is the listing's as before.
        EXPECT_EQ(s.at(4, 3, 12), "BIG         ");
        EXPECT_EQ(s.at(4, 30, 3), " \xb3 ");
    }
}

TEST(DelColumn, ShortSizes) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{10000000, "9765K"}, {12 << 20, "12M"}, {uint64_t(9999) << 20, "9999M"},
                 {uint64_t(10000) << 20, "9G"}, {uint64_t(5) << 40, "5120G"}, {~uint64_t(0), "16383P"}};
    for (const auto& c : cases) EXPECT_EQ(frontend::short_size(c.bytes), c.text) << c.bytes;
}

TEST(TypedPath, FortyCharactersReachTheirFolder) {
    const std::string path = "C:\\PICTURES\\HOLIDAYS\\SUMMER24\\BEACH\\ROLL1";
    ASSERT_GE(path.size(), 40u);
    FrontEnd app;
    app.add_files("PICTURES/HOLIDAYS/SUMMER24/BEACH/ROLL1", {"SUNSET.GIF"});
    const auto& screens = app.run(typed(path) + " | ENTER |");
    ASSERT_EQ(screens.size(), 2u);
    {
        // The field keeps its place and width: its end shows, scrolled.
        const Screen& s = screens[0];
        SCOPED_TRACE(s.dump());
        EXPECT_EQ(s.ch(15, 14), '[');
        EXPECT_EQ(s.ch(15, 30), ']');
        EXPECT_EQ(s.at(15, 15, 15), path.substr(path.size() - 14) + " ");
    }
    const Screen& s = screens[1];
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s.at(4, 3, 12), "SUNSET      ");
    // The panel's line keeps the path's end inside its frame.
    EXPECT_EQ(s.at(12, 43, 36), "DRIVE\\DIRECTORY - ...24\\BEACH\\ROLL1\\");
    EXPECT_EQ(s.ch(12, 79), 179);
}

// A DOS path of folders "FOLDERn" as long as fits in `at_most` characters,
// and the same as a host path beneath drive C:.
struct DeepPath {
    std::string dos;
    std::string host;
};
DeepPath deep_path(std::size_t at_most) {
    DeepPath path{"C:", ""};
    while (path.dos.size() + 8 <= at_most) {
        const std::string folder = "FOLDER" + std::to_string(path.dos.size() % 10);
        path.dos += "\\" + folder;
        path.host += (path.host.empty() ? "" : "/") + folder;
    }
    return path;
}

TEST(TypedPath, HoldsSixtyFourCharacters) {
    const DeepPath deep = deep_path(64);
    const std::string& path = deep.dos;
    const std::string& folder = deep.host;
    FrontEnd app;
    app.add_files(folder, {"DEEP.GIF"});
    // Characters past the 64th are refused.
    const auto& screens = app.run(typed(path + std::string(64 - path.size(), ' ') + "XYZ") + " ENTER |");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].at(4, 3, 12), "DEEP        ") << screens[0].dump();
}

// The folders of drive C: for the menu tests; one with a long name, one
// whose name code page 437 cannot show whole, a hidden one, and a file.
void make_folders(const FrontEnd& app) {
    app.add_files("Holiday in Rome 2024", {"ROMA.GIF"});
    app.add_files("zeta", {"Z.GIF"});
    app.add_files("\xe5\x86\x99\xe7\x9c\x9f", {"P.GIF"});
    app.add_files(".hidden", {"H.GIF"});
    app.add_files("", {"ROOT.GIF"});
}

// The menu's item lines (rows 2-7, column 12 on), trailing blanks gone.
std::vector<std::string> menu_items(const Screen& s) {
    std::vector<std::string> items;
    for (int row = 2; row <= 7; ++row) {
        std::string item = s.at(row, 12, 56);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

TEST(FolderMenu, CtrlF6OffersSubFoldersByNameAndPicksOne) {
    FrontEnd app;
    make_folders(app);
    const auto& screens = app.run("ENTER CTRL+F6 TAB | DOWN | ENTER |");
    ASSERT_EQ(screens.size(), 3u);
    {
        const Screen& s = screens[0];
        SCOPED_TRACE(s.dump());
        // At the root: no "..", the folders by their host names, hidden ones left out.
        EXPECT_EQ(menu_items(s), (std::vector<std::string>{"??", "Holiday in Rome 2024", "zeta"}));
        EXPECT_EQ(s.attr(3, 12), attribute("W+/B"));
        EXPECT_NE(s.attr(2, 12), s.attr(3, 12)) << "the bar on the first";
        EXPECT_EQ(s.ch(1, 10), 201);
        EXPECT_EQ(s.ch(8, 70), 188);
        EXPECT_EQ(s.at(1, 14, 20), " SUB-FOLDERS OF C:\\ ");
        // The prompt stays beneath, whole.
        EXPECT_EQ(s.at(13, 14, 56), "ENTER IN FULL DRIVE AND DIRECTORY PATH - [C:\\MYDIRECT  ]");
    }
    EXPECT_EQ(screens[1].attr(3, 12), screens[0].attr(2, 12)) << screens[1].dump();
    const Screen& s = screens[2];
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s.at(4, 3, 12), "ROMA        ");
    EXPECT_EQ(s.at(12, 43, 22), "DRIVE\\DIRECTORY - C:\\H");
}

TEST(FolderMenu, EscLeavesThePromptAsItWasAndTypingStillWorks) {
    FrontEnd app;
    make_folders(app);
    const auto& screens = app.run("ENTER CTRL+F6" + typed("C:\\ze") + " | TAB | ESC | t a ENTER |");
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens[2].dump(), screens[0].dump());
    EXPECT_EQ(screens[2].at(15, 15, 6), "C:\\ZE ");
    EXPECT_EQ(screens[3].at(4, 3, 12), "Z           ") << screens[3].dump();
}

TEST(FolderMenu, ParentEntryAndFoldersOfFoldersOnly) {
    FrontEnd app;
    // A phone's folder: DCIM holds only folders, so picking it brings the
    // prompt back with its message, and the next Tab offers what is in it.
    app.add_files("DCIM/Camera", {"IMG_20240612_183455.jpg"});
    app.add_files("", {"ROOT.GIF"});
    const auto& screens = app.run("ENTER CTRL+F6 TAB ENTER | TAB | DOWN ENTER |");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0].at(11, 14, 54), "DRIVE\\DIRECTORY IS INVALID OR IS EMPTY, OR ESC TO QUIT")
        << screens[0].dump();
    EXPECT_EQ(menu_items(screens[1]), (std::vector<std::string>{"..", "Camera"})) << screens[1].dump();
    EXPECT_EQ(panel_name(screens[2]), "IMG_20240612_183455.jpg") << screens[2].dump();

    FrontEnd up;
    up.add_files("DCIM/Camera", {"IMG_1.jpg"});
    up.add_files("", {"ROOT.GIF"});
    const auto& back = up.run(typed("C:\\DCIM\\CAMERA") + " ENTER CTRL+F6 TAB ENTER | TAB ENTER |");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].at(11, 14, 20), "DRIVE\\DIRECTORY IS I") << "DCIM has no files\n" << back[0].dump();
    EXPECT_EQ(back[1].at(4, 3, 12), "ROOT        ") << back[1].dump();
}

TEST(FolderMenu, ScrollsWhenFoldersOutnumberItsRows) {
    FrontEnd app;
    for (int i = 0; i < 9; ++i) app.add_files("folder number " + std::to_string(i), {"A.GIF"});
    app.add_files("", {"ROOT.GIF"});
    const auto& screens = app.run("ENTER CTRL+F6 TAB | END | ENTER |");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(menu_items(screens[0]).front(), "folder number 0") << screens[0].dump();
    EXPECT_EQ(screens[0].ch(7, 69), 25) << "more below";
    EXPECT_EQ(screens[0].ch(2, 69), ' ');
    EXPECT_EQ(menu_items(screens[1]).back(), "folder number 8") << screens[1].dump();
    EXPECT_EQ(screens[1].ch(2, 69), 24) << "more above";
    EXPECT_EQ(screens[2].at(12, 43, 22), "DRIVE\\DIRECTORY - C:\\F") << screens[2].dump();
}

TEST(FolderMenu, AFolderPastTheLongestDosPathIsRefused) {
    const DeepPath deep = deep_path(58);
    ASSERT_EQ(deep.dos.size(), 58u);
    FrontEnd app;
    app.add_files(deep.host, {"HERE.GIF"});
    app.add_files(deep.host + "/abc", {"ABC.GIF"});
    app.add_files(deep.host + "/DEEPER", {"DEEPER.GIF"});  // C:\...\DEEPER: 65 characters
    const auto& screens = app.run(typed(deep.dos) + " ENTER CTRL+F6 TAB END ENTER | UP ENTER |");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(menu_items(screens[0]), (std::vector<std::string>{"..", "abc", "DEEPER"})) << screens[0].dump();
    EXPECT_EQ(app.tones().size(), 1u) << "the error tone";
    EXPECT_EQ(screens[1].at(4, 3, 12), "ABC         ") << screens[1].dump();
}

TEST(FolderMenu, ParentOfPaths) {
    const struct {
        const char* folder;
        const char* parent;  // "" for none
    } cases[] = {{"C:\\", ""}, {"C:", ""}, {"C:\\PICS\\", "C:\\"}, {"C:\\PICS\\\\", "C:\\"},
                 {"C:\\PICS\\SUB\\", "C:\\PICS\\"}, {"D:\\A", "D:\\"}};
    for (const auto& c : cases) EXPECT_EQ(frontend::parent_folder(c.folder).value_or(""), c.parent) << c.folder;
}

TEST(FitMiddle, KeepsStartAndEnd) {
    EXPECT_EQ(frontend::fit_middle("short", 10), "short");
    EXPECT_EQ(frontend::fit_middle("abcdefghijklmnop", 10), "abcde...op");
    EXPECT_EQ(frontend::fit_middle("abcdefghijklmnop", 3), "abc");
    EXPECT_EQ(frontend::fit_middle("abc", 0), "");
}

}  // namespace
}  // namespace frontend_test
