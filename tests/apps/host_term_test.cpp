// The terminal host in a real terminal: tmux runs this test binary as the
// program on its pane, and capture-pane shows what reached the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::ScratchDir;
using testing_support::TestMachine;
using testing_support::eventually;

constexpr const char* report_variable = "PIXMATE_TERM_REPORT";

// Red, yellow, green, cyan, blue and magenta as 6-bit DAC levels.
struct DacColour {
    uint8_t red, green, blue;
};
constexpr std::array<DacColour, 6> rainbow_hues{
    {{63, 0, 0}, {63, 63, 0}, {0, 63, 0}, {0, 63, 63}, {0, 0, 63}, {63, 0, 63}}};

// The program on the pane: shows a text page (or, asked for a picture, mode
// 13h in red and blue halves, and the text page again after the first key)
// and reads keys until it has the number it was asked for, then writes them
// down. Run only by the tests below (through tmux), never on its own.
TEST(HostTermChild, DISABLED_ShowsTextAndReadsKeys) {
    const char* report = std::getenv(report_variable);
    if (!report) GTEST_SKIP();
    int wanted = std::atoi(std::getenv("PIXMATE_TERM_KEYS") ? std::getenv("PIXMATE_TERM_KEYS") : "1");
    TestMachine pc;
    auto draw_page = [&] {
        machine::TextPage& page = pc->text;
        auto put = [&](int row, int col, std::string_view bytes, uint8_t attr) {
            for (char c : bytes) page.at(row, col++) = {static_cast<uint8_t>(c), attr};
        };
        put(0, 0, "PIXMATE", 0x1E);
        put(0, 8, "\xCD\xCE\xCD \x82\xAB", 0x07);
        put(12, 30, "centre", 0x4F);
        put(22, 0, "KEYS", 0x07);
        put(24, 75, "END", 0x70);
        put(24, 79, "Z", 0x07);
        page.cursor_row = 12;
        page.cursor_col = 36;
    };
    draw_page();
    const bool picture = std::getenv("PIXMATE_TERM_PICTURE") != nullptr;
    if (picture) {
        // Mode 13h, red on the left half and blue on the right, or six
        // stripes of the rainbow.
        machine::Regs regs;
        regs.ax = 0x0013;
        pc->interrupt(0x10, regs);
        const bool rainbow = std::string_view(std::getenv("PIXMATE_TERM_PICTURE")) == "rainbow";
        for (std::size_t i = 0; i < rainbow_hues.size(); ++i) {
            regs = {};
            regs.ax = 0x1010;
            regs.bx = static_cast<uint16_t>(16 + i);
            regs.dx = static_cast<uint16_t>(rainbow_hues[i].red << 8);
            regs.cx = static_cast<uint16_t>(rainbow_hues[i].green << 8 | rainbow_hues[i].blue);
            pc->interrupt(0x10, regs);
        }
        for (uint32_t y = 0; y < 200; ++y)
            for (uint32_t x = 0; x < 320; ++x)
                pc->write8(0xA0000 + y * 320 + x, rainbow ? uint8_t(16 + x * 6 / 320) : x < 160 ? 4 : 1);
    }

    std::string error;
    auto term = host::make_host("term", pc.machine(), {}, &error);
    ASSERT_TRUE(term) << error;
    std::ofstream(std::string(report) + ".pid") << ::getpid() << "\n";
    pc->attach_host(term.get());
    std::string keys;
    for (int i = 0; i < wanted; ++i) {
        machine::Key key = pc->read_key();
        if (picture && i == 0 && wanted > 1) {
            machine::Regs regs;
            regs.ax = 0x0003;
            pc->interrupt(0x10, regs);
            draw_page();
        }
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

// What a line of capture-pane -e holds after its first `columns` characters,
// escape sequences included.
std::string past_column(const std::string& line, int columns) {
    int seen = 0;
    std::size_t after_last = 0;  // just after the last character seen
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b') {
            while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
            continue;
        }
        // A character is counted at its first byte.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
            if (seen == columns) return line.substr(after_last);
            ++seen;
        }
        after_last = i + 1;
    }
    return seen >= columns ? line.substr(after_last) : std::string();
}

// The parameter is the terminal description the program is told to use.
class TermInTmux : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
        tmux_ = std::make_unique<testing_support::TmuxSession>();
    }

    // Starts the program on a pane of 80 x 25 (or `columns` x `rows`), with
    // `env` added to its environment; the shell around it sets the pane
    // title to "before" and records the terminal settings before and after
    // and how the program ended.
    void start(int keys, bool picture = false, int columns = 80, int rows = 25, const std::string& env = "") {
        fs::path self = fs::read_symlink("/proc/self/exe");
        std::string d = dir_.str();
        // The shell outlives a Ctrl-C meant for the program (a trap, unlike an
        // ignored signal, is not handed down to the program).
        std::string command = "cd " + d + "; ulimit -c unlimited 2>/dev/null; trap true INT; printf '\\033]2;before\\033\\\\'; stty -g > " + d + "/before; " + "env " + env + " " + report_variable + "=" + d +
                              "/report PIXMATE_TERM_KEYS=" + std::to_string(keys) + (picture ? " PIXMATE_TERM_PICTURE=1" : "") +
                              " LANG=C.UTF-8 TERM=" + GetParam() + " " +
                              self.string() +
                              " --gtest_also_run_disabled_tests --gtest_filter=HostTermChild.* > " + d +
                              "/child.log 2>&1; echo $? > " + d + "/status.tmp; stty -g > " + d + "/after; mv " +
                              d + "/status.tmp " + d + "/status; sleep 60";
        auto started = tmux_->run(
            {"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", "main", command});
        ASSERT_EQ(started.status, 0) << started.err;
        ASSERT_TRUE(eventually([&] {
            auto lines = tmux_->screen_lines(picture);
            if (picture) return lines.size() > 5 && lines[5].find(red_and_blue().second) != std::string::npos;
            if (columns < 80 || rows < 24) return tmux_->screen().find("80 x 24") != std::string::npos;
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
    std::string pane(const std::string& format) {
        return trimmed(tmux_->run({"display-message", "-p", "-t", "main", format}).out);
    }

    void resize(int columns, int rows) {
        auto resized = tmux_->run(
            {"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
        ASSERT_EQ(resized.status, 0) << resized.err;
    }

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

// 80 x 24 (xterm's default, tmux with its status bar) leaves out the blank
// row 23, so the bottom row of keys stays; a smaller terminal says how large
// it must be; every resize draws the page anew, and a larger terminal shows
// nothing beside or below it.
TEST_P(TermInTmux, EveryTerminalSizeShowsThePageOrSaysHowLargeItMustBe) {
    start(1, false, 80, 24);
    auto lines = tmux_->screen_lines();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(trimmed(lines[0]), "PIXMATE ═╬═ é½");
    EXPECT_EQ(trimmed(lines[22]), "KEYS");
    EXPECT_EQ(lines[23].substr(75), "END Z");
    EXPECT_EQ(pane("#{cursor_y} #{cursor_x}"), "12 36");

    resize(60, 20);
    ASSERT_TRUE(tmux_->shows("60 x 20")) << tmux_->screen();
    const std::string message = tmux_->screen();
    EXPECT_NE(message.find("at least 80 x 24"), std::string::npos) << message;
    EXPECT_EQ(message.find("PIXMATE "), std::string::npos) << message;
    // Centred: the message stands in the middle rows, not at the top.
    lines = tmux_->screen_lines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(trimmed(lines[0]), "");
    EXPECT_NE(lines[9].find_first_not_of(' '), 0u) << message;

    resize(120, 40);
    ASSERT_TRUE(eventually([&] { return tmux_->screen_lines()[24].find("END Z") != std::string::npos; }))
        << tmux_->screen();
    lines = tmux_->screen_lines();
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(trimmed(lines[23]), "");
    for (std::size_t row = 25; row < lines.size(); ++row) EXPECT_EQ(trimmed(lines[row]), "") << row;
    for (const std::string& line : lines) EXPECT_LE(trimmed(line).size(), 80u + 8u) << line;  // é, ═ are wider in UTF-8

    tmux_->run({"send-keys", "-t", "main", "Escape"});
    EXPECT_EQ(status(), "0") << dir_.read("child.log");
    expect_terminal_restored();
}

// A picture drawn over the whole of a large terminal leaves nothing behind
// when the text page comes back.
TEST_P(TermInTmux, TheTextPageAfterAPictureClearsTheWholeTerminal) {
    start(2, true, 120, 40);
    tmux_->run({"send-keys", "-t", "main", "Escape"});
    ASSERT_TRUE(eventually([&] { return !tmux_->screen_lines().empty() && tmux_->screen_lines()[0].rfind("PIXMATE", 0) == 0; }))
        << tmux_->screen();
    auto [red, blue] = red_and_blue();
    const auto lines = tmux_->screen_lines(true);
    ASSERT_EQ(lines.size(), 40u);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        SCOPED_TRACE(row);
        const std::string beside = row < 25 ? past_column(lines[row], 80) : lines[row];
        EXPECT_EQ(beside.find(red), std::string::npos) << ::testing::PrintToString(beside);
        EXPECT_EQ(beside.find(blue), std::string::npos) << ::testing::PrintToString(beside);
    }
    tmux_->run({"send-keys", "-t", "main", "Escape"});
    EXPECT_EQ(status(), "0") << dir_.read("child.log");
}

// Under tmux, even one started in a terminal that shows kitty graphics (its
// variables are inherited), no query ends up as the pane title.
TEST_P(TermInTmux, ThePaneTitleStaysAsItWas) {
    start(1, false, 80, 25, "KITTY_WINDOW_ID=1 TERM_PROGRAM=WezTerm");
    EXPECT_EQ(pane("#{pane_title}"), "before");
    tmux_->run({"send-keys", "-t", "main", "Escape"});
    EXPECT_EQ(status(), "0") << dir_.read("child.log");
    EXPECT_EQ(pane("#{pane_title}"), "before");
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
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's runtime turns core dumps off in the program.
    const bool cores_in_folder = false;
#else
    const bool cores_in_folder = trimmed(read_file("/proc/sys/kernel/core_pattern")) == "core";
#endif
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

// The hues along one row of a screenshot, each run of saturated, bright
// pixels of one hue (the nearest of 0, 60, ..., 300 degrees) as one entry,
// runs narrower than `least_width` left out.
std::vector<int> hue_runs(const machine::RgbImage& shot, int y, int least_width) {
    std::vector<int> runs;
    int current = -1, width = 0;
    auto end_run = [&] {
        if (current >= 0 && width >= least_width && (runs.empty() || runs.back() != current)) runs.push_back(current);
        current = -1;
        width = 0;
    };
    for (int x = 0; x < shot.width; ++x) {
        const uint8_t* p = &shot.rgb[(std::size_t(y) * shot.width + x) * 3];
        const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
        int hue = -1;
        if (high >= 128 && high - low >= high / 2) {
            const double range = high - low;
            double degrees = high == p[0]   ? 60.0 * std::fmod((p[1] - p[2]) / range + 6.0, 6.0)
                             : high == p[1] ? 60.0 * ((p[2] - p[0]) / range + 2.0)
                                            : 60.0 * ((p[0] - p[1]) / range + 4.0);
            hue = static_cast<int>(std::lround(degrees / 60.0)) % 6 * 60;
        }
        if (hue != current) end_run();
        current = hue;
        ++width;
    }
    end_run();
    return runs;
}

// A sixel picture in a real terminal: xterm as a VT340 under Xvfb, the
// program told TERM=xterm (eight text colours), shows a rainbow with its
// hues in their order.
TEST(TermInXterm, SixelPicturesKeepTheirColours) {
    for (const char* tool : {"/usr/bin/xterm", "/usr/bin/Xvfb", "/usr/bin/xwd", "/usr/bin/xwdtopnm"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    testing_support::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "no X server started";
    ScratchDir dir;
    const std::string d = dir.str();
    const std::string program = "env -u TMUX -u STY -u COLORTERM -u KITTY_WINDOW_ID " + std::string(report_variable) +
                                "=" + d + "/report PIXMATE_TERM_KEYS=1 PIXMATE_TERM_PICTURE=rainbow LANG=C.UTF-8 "
                                "TERM=xterm " + fs::read_symlink("/proc/self/exe").string() +
                                " --gtest_also_run_disabled_tests --gtest_filter=HostTermChild.* > " + d +
                                "/child.log 2>&1";
    testing_support::Child xterm({"/usr/bin/xterm", "-ti", "vt340", "-T", "pixmate-sixel", "-geometry", "80x25",
                                  "-e", "/bin/sh", "-c", program},
                                 {"DISPLAY=" + server.display()}, dir.path() / "xterm.out", dir.path() / "xterm.err");
    ASSERT_TRUE(xterm.started());
    const std::vector<int> rainbow{0, 60, 120, 180, 240, 300};
    std::vector<int> seen;
    const bool shown = eventually(
        [&] {
            auto shot = testing_support::capture_window(server.display(), "pixmate-sixel", dir);
            if (!shot) return false;
            // A quarter of the way down, well inside the picture.
            seen = hue_runs(*shot, shot->height / 4, 8);
            return seen == rainbow;
        },
        std::chrono::milliseconds(200));
    EXPECT_TRUE(shown) << "hues seen: " << ::testing::PrintToString(seen) << "\n"
                       << dir.read("child.log") << dir.read("xterm.err");
}

TEST(TermHost, WithoutATerminalSaysSo) {
    ScratchDir dir;
    // setsid leaves the program with no controlling terminal.
    auto run = run_program({"/usr/bin/setsid", "-w", PIXMATE_QV_BINARY, "--backend", "term", "CARD", ""},
                           {{"TERM", "xterm"}}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("qv: the term backend needs a terminal"), std::string::npos) << run.err;
}

}  // namespace
