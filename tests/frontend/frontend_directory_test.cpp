// Choosing the directory: the two prompts, the table load, and what a bad
// directory leads to.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

// Drives the front end with key scripts and compares the text screens it leaves, or the files left
// on disk. Each test fills a scratch directory that stands for drive C:, then hands one script to
// run, where every "|" reached while the program is alive adds one screen to the result. Screen
// positions are row, column and width. This helper holds the wording shared by the tests that
// expect the prompt with the error line.
void expect_repeated_prompt(const Screen& s) {
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s.ch(10, 10), 201);
    EXPECT_EQ(s.ch(16, 70), 188);
    EXPECT_EQ(s.at(11, 14, 54), "DRIVE\\DIRECTORY IS INVALID OR IS EMPTY, OR ESC TO QUIT");
    EXPECT_EQ(s.at(13, 14, 56), "ENTER IN FULL DRIVE AND DIRECTORY PATH - [C:\\MYDIRECT  ]");
    EXPECT_EQ(s.at(14, 14, 51), "OR LEAVE BLANK FOR CURRENT DIRECTORY, ROOT DIR - C:");
    EXPECT_EQ(s.at(15, 14, 17), "[               ]");
    EXPECT_EQ(s.attr(13, 14), attribute("W+/B"));
}

TEST(DirectoryPrompt, FirstPromptAsShown) {
    FrontEnd app;
    const auto& screens = app.run("|");
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s.ch(10, 10), 201);
    EXPECT_EQ(s.at(12, 14, 56), "ENTER IN FULL DRIVE AND DIRECTORY PATH - [C:\\MYDIRECT  ]");
    EXPECT_EQ(s.at(13, 14, 51), "OR LEAVE BLANK FOR CURRENT DIRECTORY, ROOT DIR - C:");
    EXPECT_EQ(s.at(15, 14, 17), "[               ]");
    // Row 11 is where the repeated prompt puts its error text, so blanks here tell the two prompts
    // apart.
    EXPECT_EQ(s.at(11, 14, 10), "          ");
}

TEST(DirectoryPrompt, UnusableDirectoryGivesRepeatedPromptAndEscEnds) {
    const struct {
        const char* what;
        std::vector<std::string> files;  // under C:\ ; a name ending in "/" is a folder
    } cases[] = {{"missing folder", {}},
                 {"empty folder", {""}},
                 {"only sub-folders", {"SUB1/", "SUB2/"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEnd app;
        // An empty list creates nothing, while {""} joins to the root itself and so makes only
        // that folder.
        for (const std::string& name : c.files) fs::create_directories(app.dir().path() / name);
        const auto& screens = app.run("ENTER | ENTER | ESC |");
        ASSERT_EQ(screens.size(), 2u) << "Esc in the repeated prompt ends the program";
        expect_repeated_prompt(screens[0]);
        expect_repeated_prompt(screens[1]);
    }
}

TEST(DirectoryPrompt, RootAndTypedPaths) {
    FrontEnd app;
    app.add_files("PICS", {"LONGNAME.GIF", "README"});
    app.add_files("", {"ROOT.GIF"});
    // "C" alone: the mask puts the ":" and the path is the root, which lists
    // its own files and none of the program's.
    const auto& screens = app.run("C ENTER | CTRL+F6 | C \\ P I C S ENTER |");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0].at(12, 43, 21), "DRIVE\\DIRECTORY - C:\\") << screens[0].dump();
    EXPECT_EQ(screens[0].at(4, 3, 12), "ROOT        ") << screens[0].dump();
    // A blank second row proves that ROOT.GIF is the only entry: the PICS folder is not listed.
    EXPECT_EQ(screens[0].at(5, 3, 12), "            ") << screens[0].dump();

    // Ctrl+F6 brings the error wording even though the directory before it was usable.
    expect_repeated_prompt(screens[1]);

    const Screen& s = screens[2];
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s.at(12, 43, 26), "DRIVE\\DIRECTORY - C:\\PICS\\");
    EXPECT_EQ(s.at(4, 3, 12), "LONGNAME    ");
    EXPECT_EQ(s.at(4, 18, 3), "GIF");
    EXPECT_EQ(s.at(5, 3, 8), "README  ");
    // README has no extension, so its extension column stays blank.
    EXPECT_EQ(s.at(5, 18, 3), "   ");
}

TEST(DirectoryPrompt, FileWithoutExtensionIsDeleted) {
    FrontEnd app;
    app.add_files("PICS", {"PHOTO.GIF", "README"});
    // The list opens on PHOTO, so DOWN is needed to reach README before Ctrl+F5 deletes.
    app.run("C \\ P I C S ENTER DOWN CTRL+F5");
    EXPECT_FALSE(fs::exists(app.dir().path() / "PICS/README"));
    EXPECT_TRUE(fs::exists(app.dir().path() / "PICS/PHOTO.GIF"));
}

TEST(DirectoryPrompt, TypedPathReachesNoShell) {
    FrontEnd app;
    app.add_files("", {"A.GIF"});
    // A shell would have made a file of the redirection.
    app.run("C \\ X > O U T ; R M ENTER ESC");
    for (const auto& entry : fs::recursive_directory_iterator(app.dir().path())) {
        const std::string name = entry.path().filename().string();
        // The script's spaces only separate keys, so the typed text is C\X>OUT;RM. Searching for a
        // substring also catches a file named OUT;RM.
        EXPECT_EQ(name.find("OUT"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace frontend_test
