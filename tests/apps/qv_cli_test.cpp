// The qv program as a user runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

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

TEST(QvProgram, HelpListsOptionsSettingsAndEveryEntry) {
    auto run = run_program(qv({"--help"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* option : {"--screenshot", "--text-dump", "--keys", "--video", "--backend", "--wait"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    for (const char* setting : {"PIXMATE_DRIVES", "PIXMATE_VIDEO", "PIXMATE_PRN", "PIXMATE_SOUND"})
        EXPECT_NE(run.out.find(setting), std::string::npos) << setting;
    // Every entry on a line of its own with a summary after its name.
    for (const char* entry : {"QV_ANY", "QV_PCX", "QV_DCX", "QV_CLEAR", "QV_ANYID", "QV_PCXID", "QV_DCXID", "QV_TEXT",
                              "QV_CARD", "QV_MEMFREE", "QV_MEMINFO", "QV_MOUSE", "QV_PRANY", "QV_PREJECT",
                              "QV_PRFLUSH", "QV_PSTEXT"}) {
        const std::size_t at = run.out.find("  " + std::string(entry) + " ");
        ASSERT_NE(at, std::string::npos) << entry;
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        EXPECT_GT(line.find_first_not_of(' ', 2 + std::strlen(entry)), 2 + std::strlen(entry)) << line;
        EXPECT_NE(line.find_first_not_of(' ', 2 + std::strlen(entry)), std::string::npos) << line;
    }
}

TEST(QvProgram, MemoryImageNamedAfterAnUnknownSwitchIsFreed) {
    ScratchDir dir;
    const fs::path ppm = dir.write("x.ppm", "P6\n4 2\n255\n" + std::string(24, '\x80'));
    const auto gif = run_program({"/usr/bin/pamtogif", ppm.string()});
    ASSERT_EQ(gif.status, 0) << gif.err;
    dir.write("X.GIF", gif.out);
    auto run = run_program(qv({"MEMINFO", "", "ANY", "/NX.GIF /MBL /Q", "MEMINFO", "", "MEMFREE", "?00001", "MEMINFO", ""}),
                           {{"PIXMATE_DRIVES", ""}}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);) said.push_back(line);
    ASSERT_EQ(said.size(), 5u) << run.out;
    EXPECT_EQ(said[1], "71?00001");
    EXPECT_NE(said[2], said[0]) << "the image takes memory";
    EXPECT_EQ(said[3], "00");
    EXPECT_EQ(said[4], said[0]) << "and gives it back";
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

}  // namespace
