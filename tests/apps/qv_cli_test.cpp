// The qv program as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::ScratchDir;

std::vector<std::string> qv(std::vector<std::string> args) {
    args.insert(args.begin(), PIXMATE_QV_BINARY);
    return args;
}

TEST(QvProgram, OneResultLinePerCall) {
    ScratchDir dir;
    auto run = run_program(qv({"ANY", "", "anyid", "/Nmissing.gif", "QV_CARD", "CARD", "ANYID", std::string(256, ' '),
                               "ANY", " /V /O /WT0.65  /WL0.65"}),
                           {{"PIXMATE_DRIVES", ""}, {"PIXMATE_VIDEO", "svga:14:1024"}}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "13\n13\n006141024\n\n71\n");
}

TEST(QvProgram, UsageErrorsExitTwoWithOneLine) {
    ScratchDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"nosuchentry", "x"}, {"ANY"}, {}, {"--video", "xga", "CARD", "x"}, {"--keys", "F13", "ANY", ""},
        {"--backend", "x11", "ANY", ""}, {"--bogus", "ANY", ""},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        auto run = run_program(qv(args), {}, dir.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("qv: "), std::string::npos);
    }
}

TEST(QvProgram, VideoOptionAndTextDump) {
    ScratchDir dir;
    auto run = run_program(qv({"--video", "ega", "--text-dump", "screen.txt", "CARD", "x"}), {}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "003990000\n");
    std::string screen = dir.read("screen.txt");
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
}

TEST(QvProgram, PrinterOutputGoesWhereTheSettingSays) {
    ScratchDir dir;
    auto run = run_program(qv({"PREJECT", "/OD2", "PREJECT", ""}), {{"PIXMATE_PRN", (dir.path() / "out.ps").string()}},
                           dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("out.ps"), "showpage\r\n\f");
    auto fallback = run_program(qv({"PREJECT", "/OD1"}), {}, dir.path());
    EXPECT_EQ(fallback.status, 0);
    EXPECT_EQ(dir.read("PRN.OUT"), "showpage\r\n");
}

// A name never leaves its drive, symbolic links included: a picture behind a
// link out of the drive is not read, a print through one writes and truncates
// nothing there, while links that stay inside work.
TEST(QvProgram, NamesNeverLeaveTheDriveThroughLinks) {
    ScratchDir dir;
    const fs::path drive = dir.path() / "drive";
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(drive / "pics");
    fs::create_directories(outside);
    for (const fs::path& picture : {drive / "pics/PIC.GIF", outside / "PIC.GIF"}) {
        ASSERT_TRUE(testing_support::imagemagick({"-size", "4x3", "xc:red", picture.string()}));
    }
    dir.write("outside/victim.txt", "secret");
    fs::create_symlink("../outside", drive / "LINKDIR");
    fs::create_symlink("../outside/victim.txt", drive / "VICTIM.PS");
    fs::create_symlink("pics", drive / "INDIR");
    fs::create_symlink("pics/out.ps", drive / "OUTLINK.PS");  // leads nowhere yet, but inside

    auto run = run_program(qv({"ANYID", "/NLINKDIR\\PIC.GIF", "ANYID", "/NINDIR\\PIC.GIF",
                               "PRANY", "/NINDIR\\PIC.GIF /OD1 /PRVICTIM.PS",
                               "PRANY", "/NINDIR\\PIC.GIF /OD1 /PRLINKDIR\\NEW.PS",
                               "PRANY", "/NINDIR\\PIC.GIF /OD1 /PROUTLINK.PS"}),
                           {{"PIXMATE_DRIVES", ""}}, drive);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> answers;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) answers.push_back(line);
    ASSERT_EQ(answers.size(), 5u) << run.out;
    EXPECT_EQ(answers[0], "13");
    EXPECT_EQ(answers[1].substr(0, 7), "00 GIF ");
    EXPECT_NE(answers[2], "00");
    EXPECT_NE(answers[3], "00");
    EXPECT_EQ(answers[4], "00");
    EXPECT_EQ(dir.read("outside/victim.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside / "NEW.PS"));
    EXPECT_EQ(dir.read("drive/pics/out.ps").substr(0, 2), "%!");
}

}  // namespace
