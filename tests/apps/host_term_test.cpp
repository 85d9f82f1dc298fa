// The terminal host in a real terminal: tmux runs this test binary as the
// program on its pane, and capture-pane shows what reached the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/make_host.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::ScratchDir;
using testing_support::TestMachine;
using testing_support::eventually;

constexpr const char* report_variable = "PIXMATE_TERM_REPORT";

// The program on the pane: shows a text page (or, asked for a picture, mode
// 13h in red and blue halves) and reads keys until it has
// the number it was asked for, then writes them down. Run only by the tests
// below (through tmux), never on its own.
TEST(HostTermChild, DISABLED_ShowsTextAndReadsKeys) {
    const char* report = std::getenv(report_variable);
    if (!report) GTEST_SKIP();
    int wanted = std::atoi(std::getenv("PIXMATE_TERM_KEYS") ? std::getenv("PIXMATE_TERM_KEYS") : "1");
    TestMachine pc;
    machine::TextPage& page = pc->text;
    auto put = [&](int row, int col, std::string_view bytes, uint8_t attr) {
        for (char c : bytes) page.at(row, col++) = {static_cast<uint8_t>(c), attr};
    };
    put(0, 0, "PIXMATE", 0x1E);
    put(0, 8, "\xCD\xCE\xCD \x82\xAB", 0x07);
    put(12, 30, "centre", 0x4F);
    put(24, 75, "END", 0x70);
    put(24, 79, "Z", 0x07);
    page.cursor_row = 12;
    page.cursor_col = 36;
    if (std::getenv("PIXMATE_TERM_PICTURE")) {
        // Mode 13h, red on the left half and blue on the right.
        machine::Regs regs;
        regs.ax = 0x0013;
        pc->interrupt(0x10, regs);
        for (uint32_t y = 0; y < 200; ++y)
            for (uint32_t x = 0; x < 320; ++x) pc->write8(0xA0000 + y * 320 + x, x < 160 ? 4 : 1);
    }

    std::string error;
    auto term = host::make_host("term", pc.machine(), {}, &error);
    ASSERT_TRUE(term) << error;
    std::ofstream(std::string(report) + ".pid") << ::getpid() << "\n";
    pc->attach_host(term.get());
    std::string keys;
    for (int i = 0; i < wanted; ++i) {
        machine::Key key = pc->read_key();
        char text[16];
        std::snprintf(text, sizeof text, "%02X:%02X ", key.ascii, key.scan);
        keys += text;
    }
    pc->attach_host(nullptr);
    term.reset();
    std::ofstream(report) << keys;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// The parameter is the terminal description the program is told to use.
class TermInTmux : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
        tmux_ = std::make_unique<testing_support::TmuxSession>();
    }

    // Starts the program on an 80 x 25 pane; the shell around it records
    // the terminal settings before and after and how the program ended.
    void start(int keys, bool picture = false) {
        fs::path self = fs::read_symlink("/proc/self/exe");
        std::string d = dir_.str();
        // The shell outlives a Ctrl-C meant for the program (a trap, unlike an
        // ignored signal, is not handed down to the program).
        std::string command = "cd " + d + "; ulimit -c unlimited 2>/dev/null; trap true INT; stty -g > " + d + "/before; " + "env " + report_variable + "=" + d +
                              "/report PIXMATE_TERM_KEYS=" + std::to_string(keys) + (picture ? " PIXMATE_TERM_PICTURE=1" : "") +
                              " LANG=C.UTF-8 TERM=" + GetParam() + " " +
                              self.string() +
                              " --gtest_also_run_disabled_tests --gtest_filter=HostTermChild.* > " + d +
                              "/child.log 2>&1; echo $? > " + d + "/status.tmp; stty -g > " + d + "/after; mv " +
                              d + "/status.tmp " + d + "/status; sleep 60";
        auto started = tmux_->run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command});
        ASSERT_EQ(started.status, 0) << started.err;
        ASSERT_TRUE(eventually([&] {
            auto lines = tmux_->screen_lines(picture);
            if (picture) return lines.size() > 5 && lines[5].find(red_and_blue().second) != std::string::npos;
            return !lines.empty() && lines[0].rfind("PIXMATE", 0) == 0;
        })) << "the screen never appeared\n"
            << dir_.read("child.log");
    }

    // How the program ended, once it has.
    std::string status() {
        eventually([&] { return fs::exists(dir_.path() / "status"); });
        return trimmed(dir_.read("status"));
    }

    void expect_terminal_restored() {
        EXPECT_EQ(dir_.read("before"), dir_.read("after"));
        EXPECT_EQ(trimmed(tmux_->run({"display-message", "-p", "-t", "main", "#{alternate_on}"}).out), "0");
        EXPECT_EQ(mouse_reporting(), "0 0");
    }

    // Whether the program has asked for button-event mouse reports and for
    // them in the SGR form.
    std::string mouse_reporting() {
        return trimmed(
            tmux_->run({"display-message", "-p", "-t", "main", "#{mouse_button_flag} #{mouse_sgr_flag}"}).out);
    }

    // The background codes tmux reports for the picture's red and blue.
    std::pair<std::string, std::string> red_and_blue() const {
        if (GetParam() == "screen") return {"\x1b[41m", "\x1b[44m"};
        return {"\x1b[48;5;124m", "\x1b[48;5;19m"};
    }

    ScratchDir dir_;
    std::unique_ptr<testing_support::TmuxSession> tmux_;
};

TEST_P(TermInTmux, DrawsTheTextPageAndReadsKeys) {
    start(3);
    auto lines = tmux_->screen_lines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(trimmed(lines[0]), "PIXMATE ═╬═ é½");
    EXPECT_EQ(lines[12].substr(30, 6), "centre");
    EXPECT_EQ(lines[24].substr(75), "END Z");
    auto cursor = tmux_->run({"display-message", "-p", "-t", "main", "#{cursor_y} #{cursor_x}"});
    EXPECT_EQ(trimmed(cursor.out), "12 36");
    EXPECT_EQ(mouse_reporting(), "1 1");

    // Yellow on blue: bright yellow in sixteen colours, yellow with bold in eight.
    auto coloured = tmux_->screen_lines(true);
    bool sixteen = GetParam() != "screen";
    EXPECT_NE(coloured[0].find(sixteen ? "93" : "33"), std::string::npos) << ::testing::PrintToString(coloured[0]);
    EXPECT_NE(coloured[0].find("44"), std::string::npos) << ::testing::PrintToString(coloured[0]);

    tmux_->run({"send-keys", "-t", "main", "F5", "M-x", "C-Right"});
    EXPECT_EQ(status(), "0") << dir_.read("child.log");
    EXPECT_EQ(dir_.read("report"), "00:3F 00:2D 00:74 ");
    expect_terminal_restored();
}

TEST_P(TermInTmux, DrawsGraphicsModesWithSymbols) {
    start(1, true);
    auto lines = tmux_->screen_lines(true);
    ASSERT_GT(lines.size(), 5u);
    auto [red, blue] = red_and_blue();
    std::size_t red_at = lines[5].find(red);
    ASSERT_NE(red_at, std::string::npos) << ::testing::PrintToString(lines[5]);
    EXPECT_GT(lines[5].find(blue), red_at) << ::testing::PrintToString(lines[5]);
    EXPECT_EQ(tmux_->screen_lines()[0].find("PIXMATE"), std::string::npos);
    tmux_->run({"send-keys", "-t", "main", "Escape"});
    EXPECT_EQ(status(), "0");
    EXPECT_EQ(dir_.read("report"), "1B:01 ");
    expect_terminal_restored();
}

TEST_P(TermInTmux, CtrlCRestoresTheTerminal) {
    start(1);
    tmux_->run({"send-keys", "-t", "main", "C-c"});
    EXPECT_EQ(status(), "130");
    expect_terminal_restored();
}

TEST_P(TermInTmux, SigtermRestoresTheTerminal) {
    start(1);
    pid_t child = std::atoi(dir_.read("report.pid").c_str());
    ASSERT_GT(child, 0);
    ::kill(child, SIGTERM);
    EXPECT_EQ(status(), "143");
    expect_terminal_restored();
}

// A signal that ends the program (a closed ssh session, Ctrl-\\, a crash, an
// abort) gives the terminal back, and the signal's own action goes on: the
// program ends by that signal, with a core dump where the signal makes one.
TEST_P(TermInTmux, EveryEndingSignalRestoresTheTerminal) {
    const bool cores_in_folder = trimmed(read_file("/proc/sys/kernel/core_pattern")) == "core";
    struct Case {
        int signal;
        bool dumps_core;
    } cases[] = {{SIGHUP, false}, {SIGQUIT, true}, {SIGSEGV, true}, {SIGABRT, true}, {SIGBUS, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::strsignal(c.signal));
        tmux_ = std::make_unique<testing_support::TmuxSession>();
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
        start(1);
        pid_t child = std::atoi(dir_.read("report.pid").c_str());
        ASSERT_GT(child, 0);
        ::kill(child, c.signal);
        EXPECT_EQ(status(), std::to_string(128 + c.signal)) << dir_.read("child.log");
        expect_terminal_restored();
        if (!cores_in_folder) continue;
        bool cored = false;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            cored = cored || entry.path().filename().string().rfind("core", 0) == 0;
        EXPECT_EQ(cored, c.dumps_core);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TermInTmux, ::testing::Values("screen", "tmux-256color"),
                         [](const auto& info) { return info.param == "screen" ? "EightColours" : "SixteenColours"; });

TEST(TermHost, WithoutATerminalSaysSo) {
    ScratchDir dir;
    // setsid leaves the program with no controlling terminal.
    auto run = run_program({"/usr/bin/setsid", "-w", PIXMATE_QV_BINARY, "--backend", "term", "CARD", ""},
                           {{"TERM", "xterm"}}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("qv: the term backend needs a terminal"), std::string::npos) << run.err;
}

}  // namespace
