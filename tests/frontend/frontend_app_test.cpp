// The pixmate program itself, run as a user would run it in a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::pixmate_binary;
using testing_support::run_program;

// Drives the real binary as a child process and judges it by its exit status, its text dump and
// the file it leaves. The pictures and PIXMATE_HOME are separate scratch folders, so what the
// program saves cannot turn up among the pictures listed.
TEST(PixmateProgram, ScriptedRunDumpsTheBrowser) {
    ASSERT_TRUE(fs::exists(pixmate_binary())) << pixmate_binary();
    testing_support::ScratchDir dir;
    testing_support::ScratchDir home;
    dir.write("PIX-MATE/SUNSET.GIF", "x");
    const auto dump = home.path() / "screen.txt";
    const auto result = run_program(
        {pixmate_binary(), "--backend", "headless", "--keys", "ENTER DOWN", "--text-dump", dump.string()},
        {{"PIXMATE_DRIVES", "C=" + dir.str() + "/PIX-MATE"}, {"PIXMATE_HOME", home.str()}}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string screen = testing_support::read_file(dump);
    EXPECT_NE(screen.find(" PIX-MATE II PLUS "), std::string::npos) << screen;
    EXPECT_NE(screen.find("SUNSET"), std::string::npos) << screen;
    // The blank after the backslash matters: C: is mapped straight to the PIX-MATE folder, so the
    // panel must show the bare root, and a path such as C:\PIX-MATE would not match.
    EXPECT_NE(screen.find("DRIVE\\DIRECTORY - C:\\ "), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists(home.path() / "SYSTEM.DBF"));
}

// The texts are looked for one by one anywhere in the standard output, so the help may change its
// order and layout but must keep each of these words.
TEST(PixmateProgram, HelpListsOptionsSettingsAndKeys) {
    const auto result = run_program({pixmate_binary(), "--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* text : {"--backend", "--keys", "--text-dump", "--screenshot", "--video", "PIXMATE_DRIVES",
                             "PIXMATE_PRN", "PIXMATE_SOUND", "PIXMATE_TRASH", "ENTER", "F2", "F3 / F4", "F8", "F10", "CTRL+F5",
                             "CTRL+F6", "CTRL+F8", "ESC", "ALT+O", "ALT+F", "ALT+X", "FOLDER | FILE...",
                             "PIXMATE_HOME", "~/.config/pixmate", "~/.local/state/pixmate", "~/.local/share/pixmate", "LEFT PGUP BKSP", "ESCDELAY", "F11", "ALT+ENTER", "click"})
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
}

TEST(PixmateProgram, UsageErrors) {
    // Three pairs give a known option a value it does not take, and --frobnicate is no option at
    // all. Both kinds must end with status 2 and the usage text on standard error.
    const char* wrong[][2] = {{"--backend", "vt100"}, {"--keys", "NOSUCHKEY"}, {"--frobnicate", "1"}, {"--video", "tv"}};
    for (const auto& args : wrong) {
        const auto result = run_program({pixmate_binary(), args[0], args[1]});
        EXPECT_EQ(result.status, 2) << args[0] << " " << args[1];
        EXPECT_NE(result.err.find("usage: pixmate"), std::string::npos) << result.err;
    }
}

// In a home mounted read-only (a bind mount in a namespace of the test's
// own, where even root cannot write), pixmate reads the preferences the user
// saved, says once that they cannot be saved, builds its file table in memory
// and browses; it writes, backs up and replaces nothing.
TEST(PixmateProgram, ReadOnlyFolderKeepsItsPreferencesAndBrowses) {
    const char* unshare = "/usr/bin/unshare";
    testing_support::ScratchDir dir;
    testing_support::ScratchDir elsewhere;
    // The word sh in the calls below fills $0, so the folder arrives as $1; the quotes keep a path
    // with blanks whole.
    const std::string bind_read_only = "mount --bind -o ro \"$1\" \"$1\"";
    // This trial mount lives in a namespace that ends with its shell, so the folder is writable
    // again for the first run below.
    if (!fs::exists(unshare) ||
        run_program({unshare, "-rm", "/bin/sh", "-c", bind_read_only, "sh", dir.str()}).status != 0)
        GTEST_SKIP() << "no read-only bind mount here (unshare -rm not permitted)";
    // The pictures and the dump lie outside the home, since the second run could not write the
    // dump into a folder mounted read-only.
    elsewhere.write("PIX-MATE/SUNSET.GIF", "x");
    const fs::path folder = dir.path();
    const fs::path pictures = elsewhere.path() / "PIX-MATE";
    // A first run with the home writable: the DeskJet chosen and saved.
    const auto chosen = run_program(
        {pixmate_binary(), "--backend", "headless", "--keys", "ENTER SPACE F2 ENTER DOWN DOWN DOWN DOWN DOWN ENTER ESC"},
        {{"PIXMATE_DRIVES", ""}, {"PIXMATE_HOME", folder.string()}}, pictures);
    // In the keys above, F2 and Enter open the printer list, five Downs and Enter choose the
    // DeskJet, and Esc leaves the preferences. A printer added to or moved in that list changes
    // the number of Downs needed.
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    const std::string saved = testing_support::read_file(folder / "SYSTEM.DBF");
    ASSERT_NE(saved.find("DESKJET 550C"), std::string::npos);

    const auto dump = elsewhere.path() / "screen.txt";
    // The && chain stops at a mount or cd that fails, so pixmate never runs here against a
    // writable home. With exec the program takes the shell's place, and the status checked is its
    // own.
    const auto result = run_program({unshare, "-rm", "/bin/sh", "-c",
                                     bind_read_only + " && cd \"$2\" && exec \"$3\" --backend headless "
                                     "--keys \"SPACE ENTER SPACE DOWN\" --text-dump \"$4\"",
                                     "sh", folder.string(), pictures.string(), pixmate_binary(), dump.string()},
                                    {{"PIXMATE_DRIVES", ""}, {"PIXMATE_HOME", folder.string()}});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string screen = testing_support::read_file(dump);
    EXPECT_NE(screen.find("PRINTER TYPE - DESKJET 550C"), std::string::npos) << screen;
    EXPECT_NE(screen.find("SUNSET"), std::string::npos) << screen;
    EXPECT_EQ(testing_support::read_file(folder / "SYSTEM.DBF"), saved);
    // The folder is listed after the run from outside the namespace. Comparing the whole list, and
    // not just looking for SYSTEM.DBF, makes a backup, a temporary file or a file table on disk
    // fail the test.
    std::vector<std::string> home_files;
    for (const auto& entry : fs::directory_iterator(folder)) home_files.push_back(entry.path().filename());
    EXPECT_EQ(home_files, std::vector<std::string>{"SYSTEM.DBF"}) << "nothing made, backed up or left behind";
}

}  // namespace
