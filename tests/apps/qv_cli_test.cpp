// The qv program as a user runs it.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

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

}  // namespace
