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
using testing_support::eventually;
using testing_support::pixmate_binary;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::ScratchDir;
using testing_support::TestMachine;

constexpr const char* report_variable = "PIXMATE_TERM_REPORT";

// The pane's terminal as tmux follows it: alternate screen, mouse reports
// (any kind, SGR form), cursor shown, keypad mode.
const std::string terminal_flags = "#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag} #{keypad_flag}";

// A shell command that writes the pane's flags to `file` (tmux finds its
// server and the pane in the pane's environment).
std::string record_flags(const std::string& file) {
    return "/usr/bin/tmux display-message -p '" + terminal_flags + "' > " + file;
}

// The pane's flags become `expected` within the deadline (tmux may not have
// read all the program wrote yet).
::testing::AssertionResult flags_become(const testing_support::TmuxSession& tmux, const std::string& expected) {
    if (eventually([&] { return tmux.pane(terminal_flags) == expected; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the flags are " << tmux.pane(terminal_flags) << ", not " << expected;
}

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

    // A fresh server and an empty folder, for a test that starts the program
    // more than once.
    void start_afresh() {
        tmux_ = std::make_unique<testing_support::TmuxSession>();
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    }

    // The shell command that runs the program, told to read `keys` keys (and
    // to show a picture), its output in child.log.
    std::string child_command(int keys, bool picture, const std::string& env = "") const {
        const std::string d = dir_.str();
        return std::string("env ") + env + " " + report_variable + "=" + d + "/report PIXMATE_TERM_KEYS=" + std::to_string(keys) +
               (picture ? " PIXMATE_TERM_PICTURE=1" : "") + " LANG=C.UTF-8 TERM=" + GetParam() + " " +
               fs::read_symlink("/proc/self/exe").string() +
               " --gtest_also_run_disabled_tests --gtest_filter=HostTermChild.* > " + d + "/child.log 2>&1";
    }

    // Starts the program on a pane of 80 x 25 (or `columns` x `rows`), with
    // `env` added to its environment; the shell around it sets the pane
    // title to "before" and records the terminal before and after and how
    // the program ended.
    void start(int keys, bool picture = false, int columns = 80, int rows = 25, const std::string& env = "") {
        std::string d = dir_.str();
        // The shell outlives a Ctrl-C meant for the program (a trap, unlike an
        // ignored signal, is not handed down to the program).
        std::string command = "cd " + d + "; trap true INT; printf '\\033]2;before\\033\\\\'; stty -g > before; " + record_flags("flags.before") + "; " +
                              child_command(keys, picture, env) +
                              "; echo $? > status.tmp; stty -g > after; mv status.tmp status; sleep 60";
        auto started = tmux_->run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", "main", command});
        ASSERT_EQ(started.status, 0) << started.err;
        ASSERT_TRUE(shown(picture, columns, rows)) << "the screen never appeared\n" << dir_.read("child.log");
    }

    // The program's screen is up (text or picture), within the deadline.
    bool shown(bool picture, int columns = 80, int rows = 25) const {
        return eventually([&] {
            auto lines = tmux_->screen_lines(picture);
            if (picture) return lines.size() > 5 && lines[5].find(red_and_blue().second) != std::string::npos;
            if (columns < 80 || rows < 24) return tmux_->screen().find("80 x 24") != std::string::npos;
            return !lines.empty() && lines[0].rfind("PIXMATE", 0) == 0;
        });
    }

    // How the program ended, once it has.
    std::string status() {
        eventually([&] { return fs::exists(dir_.path() / "status"); });
        return trimmed(dir_.read("status"));
    }

    void expect_terminal_restored() {
        EXPECT_EQ(dir_.read("before"), dir_.read("after"));
        EXPECT_TRUE(flags_become(*tmux_, trimmed(dir_.read("flags.before"))));
    }

    // Whether the program has asked for button-event mouse reports and for
    // them in the SGR form.
    std::string mouse_reporting() const { return tmux_->pane("#{mouse_button_flag} #{mouse_sgr_flag}"); }

    std::string pane(const std::string& format) const { return tmux_->pane(format); }

    void resize(int columns, int rows) {
        auto resized = tmux_->run(
            {"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
        ASSERT_EQ(resized.status, 0) << resized.err;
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
    EXPECT_EQ(tmux_->pane("#{cursor_y} #{cursor_x}"), "12 36");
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

// Ctrl-Z stops the program and gives the terminal back to the shell; fg
// gives the program its modes and its screen again, a picture drawn anew.
TEST_P(TermInTmux, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "a picture" : "the text page");
        start_afresh();
        // An interactive shell, for its job control.
        const std::string shell = "cd " + dir_.str() + " && exec env HISTFILE=/dev/null /bin/bash --norc --noprofile -i";
        ASSERT_EQ(tmux_->run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", shell}).status, 0);
        // Types a command whose output goes to `file`; whether it came.
        auto shell_writes = [&](const std::string& command, const std::string& file) {
            tmux_->keys({command + " > " + file + ".tmp; mv " + file + ".tmp " + file, "Enter"});
            return eventually([&] { return fs::exists(dir_.path() / file); });
        };
        ASSERT_TRUE(shell_writes("stty -a", "stty.before"));
        const std::string shell_flags = tmux_->pane(terminal_flags);
        tmux_->keys({child_command(1, picture), "Enter"});
        ASSERT_TRUE(shown(picture)) << dir_.read("child.log");
        const std::string flags_and_cursor = terminal_flags + " #{cursor_x},#{cursor_y}";
        const std::string program_flags = tmux_->pane(flags_and_cursor);
        const std::vector<std::string> stty_of_pane{"/bin/stty", "-a", "-F", tmux_->pane("#{pane_tty}")};
        const std::string program_modes = run_program(stty_of_pane).out;
        // The screen once it has stopped changing.
        std::string program_screen;
        ASSERT_TRUE(eventually([&] {
            std::string now = tmux_->screen(true);
            bool settled = now == program_screen;
            program_screen = now;
            return settled;
        }));

        tmux_->keys({"C-z"});
        EXPECT_TRUE(flags_become(*tmux_, shell_flags));
        ASSERT_TRUE(shell_writes("stty -a", "stty.stopped"));
        EXPECT_EQ(dir_.read("stty.stopped"), dir_.read("stty.before"));

        tmux_->keys({"fg", "Enter"});
        EXPECT_TRUE(eventually([&] { return tmux_->screen(true) == program_screen; }))
            << ::testing::PrintToString(tmux_->screen(true));
        EXPECT_EQ(tmux_->pane(flags_and_cursor), program_flags);
        EXPECT_EQ(run_program(stty_of_pane).out, program_modes);

        tmux_->keys({"Escape"});
        EXPECT_TRUE(eventually([&] { return dir_.read("report") == "1B:01 "; })) << dir_.read("child.log");
        ASSERT_TRUE(shell_writes("stty -a", "stty.after"));
        EXPECT_EQ(dir_.read("stty.after"), dir_.read("stty.before"));
        EXPECT_TRUE(flags_become(*tmux_, shell_flags));
    }
}

// A program started in the background is stopped when it would take the
// terminal over (SIGTTOU); ended there (SIGTERM and SIGCONT, as the shell's
// kill sends them), it ends without touching the terminal, instead of being
// stopped again by putting it back.
TEST_P(TermInTmux, AProgramInTheBackgroundEndsWithoutTouchingTheTerminal) {
    const std::string shell = "cd " + dir_.str() + " && exec env HISTFILE=/dev/null /bin/bash --norc --noprofile -i";
    ASSERT_EQ(tmux_->run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", shell}).status, 0);
    tmux_->keys({child_command(1, false) + " & echo $! > pid.tmp; mv pid.tmp pid", "Enter"});
    ASSERT_TRUE(eventually([&] { return fs::exists(dir_.path() / "pid"); }));
    const pid_t child = std::atoi(dir_.read("pid").c_str());
    ASSERT_GT(child, 0);
    // The state after the name in parentheses: T stopped, Z ended; none once
    // the shell has taken the status.
    auto state = [&] {
        const std::string fields = read_file("/proc/" + std::to_string(child) + "/stat");
        const std::size_t name_end = fields.rfind(") ");
        return name_end == std::string::npos ? '-' : fields[name_end + 2];
    };
    ASSERT_TRUE(eventually([&] { return state() == 'T'; })) << state();
    ::kill(child, SIGTERM);
    ::kill(child, SIGCONT);
    EXPECT_TRUE(eventually([&] { return state() == 'Z' || state() == '-'; })) << state();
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

// Every signal whose default action ends the program ends pixmate by that
// signal, with a core dump where the signal makes one, and leaves the
// terminal as the shell had it; those the program ignores or uses, and one
// it was started to ignore, do not end it (SIGRTMAX then does).
TEST(PixmateInTmux, EverySignalThatEndsItGivesTheTerminalBack) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's runtime turns core dumps off in the program.
    const bool cores_in_folder = false;
#else
    const bool cores_in_folder = trimmed(read_file("/proc/sys/kernel/core_pattern")) == "core";
#endif
    enum class Course { ends, dumps_core, goes_on };
    struct Case {
        int signal;
        Course course;
        bool ignored_at_start = false;
    } cases[] = {
        {SIGHUP, Course::ends},        {SIGINT, Course::ends},          {SIGQUIT, Course::dumps_core},
        {SIGILL, Course::dumps_core},  {SIGTRAP, Course::dumps_core},   {SIGABRT, Course::dumps_core},
        {SIGBUS, Course::dumps_core},  {SIGFPE, Course::dumps_core},    {SIGUSR1, Course::ends},
        {SIGSEGV, Course::dumps_core}, {SIGUSR2, Course::ends},         {SIGALRM, Course::ends},
        {SIGTERM, Course::ends},       {SIGSTKFLT, Course::ends},       {SIGXCPU, Course::dumps_core},
        {SIGVTALRM, Course::ends},     {SIGPROF, Course::ends},         {SIGIO, Course::ends},
        {SIGPWR, Course::ends},        {SIGSYS, Course::dumps_core},    {SIGRTMIN, Course::ends},
        {SIGRTMAX, Course::ends},      {SIGPIPE, Course::goes_on},      {SIGXFSZ, Course::goes_on},
        {SIGCHLD, Course::goes_on},    {SIGURG, Course::goes_on},       {SIGWINCH, Course::goes_on},
        {SIGCONT, Course::goes_on},    {SIGHUP, Course::goes_on, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.ignored_at_start ? ", ignored at the start" : ""));
        ScratchDir dir;
        testing_support::TmuxSession tmux;
        // pixmate makes its tables in the empty folder and asks for one; the
        // shell records the terminal before and after and how it ended.
        const std::string ignore = c.ignored_at_start ? "trap '' " + std::to_string(c.signal) + "; " : "";
        const std::string command =
            "cd " + dir.str() + "; ulimit -c 2048 2>/dev/null; " + ignore + "stty -a > stty.before; " +
            record_flags("flags.before") + "; sh -c 'echo $$ > pid; exec env TERM=tmux-256color LANG=C.UTF-8 " +
            pixmate_binary() + " --backend term' > log 2>&1; echo $? > status.tmp; stty -a > stty.after; " +
            "mv status.tmp status; sleep 60";
        ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);
        ASSERT_TRUE(tmux.shows("ENTER IN FULL DRIVE AND DIRECTORY PATH")) << tmux.screen() << dir.read("log");
        const pid_t program = std::atoi(dir.read("pid").c_str());
        ASSERT_GT(program, 0);

        ::kill(program, c.signal);
        // Real-time signals are delivered after the others: had the first
        // one ended the program, the status would say so.
        if (c.course == Course::goes_on) ::kill(program, SIGRTMAX);
        const int ended_by = c.course == Course::goes_on ? SIGRTMAX : c.signal;
        ASSERT_TRUE(eventually([&] { return fs::exists(dir.path() / "status"); })) << tmux.screen();
        EXPECT_EQ(trimmed(dir.read("status")), std::to_string(128 + ended_by)) << dir.read("log");
        EXPECT_EQ(dir.read("stty.after"), dir.read("stty.before"));
        EXPECT_TRUE(flags_become(tmux, trimmed(dir.read("flags.before"))));
        if (!cores_in_folder) continue;
        bool cored = false;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            cored = cored || entry.path().filename().string().rfind("core", 0) == 0;
        EXPECT_EQ(cored, c.course == Course::dumps_core);
    }
}

// The terminal's mouse reports reach the same clicks as the window's: a
// click on a row picks it, a second marks it, one on "Mark All" marks all.
TEST(PixmateInTmux, ClicksPickAndMarkRowsAndActAsKeyLabels) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir;
    for (const char* file : {"PICS/ALPHA.GIF", "PICS/BRAVO.GIF", "PICS/CHARLIE.GIF"}) dir.write(file, "x");
    testing_support::TmuxSession tmux;
    const std::string command = "cd " + dir.str() + "; env TERM=tmux-256color LANG=C.UTF-8 " + pixmate_binary() +
                                " --backend term " + dir.str() + "/PICS 2> log; sleep 60";
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);
    ASSERT_TRUE(tmux.shows("CHARLIE")) << tmux.screen() << dir.read("log");
    // An SGR report of the left button at a cell (row and column from 0),
    // pressed and let go, as the terminal writes it.
    auto click = [&](int row, int column) {
        for (char end : {'M', 'm'}) {
            std::vector<std::string> bytes{"send-keys", "-t", "main", "-H"};
            const std::string report = "\x1b[<0;" + std::to_string(column + 1) + ";" + std::to_string(row + 1) + end;
            for (unsigned char c : report) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", c);
                bytes.emplace_back(hex);
            }
            tmux.run(bytes);
        }
    };
    auto marks_are = [&](const std::string& marks) {
        return testing_support::eventually([&] {
            const std::vector<std::string> lines = tmux.screen_lines();
            std::string seen;
            for (int row : {4, 5, 6}) {
                if (static_cast<int>(lines.size()) <= row) return false;
                // MARKED is the third column: "│FILES        │ EXT │ MARKED │"
                const std::string& line = lines[row];
                std::size_t bar = 0;
                for (int n = 0; n < 3 && bar != std::string::npos; ++n) bar = line.find("\u2502", bar + 1);
                if (bar == std::string::npos || bar + 4 >= line.size()) return false;
                seen += line[bar + 4];
            }
            return seen == marks;
        });
    };
    // The highlight moves to the third row before the second click marks it.
    const std::string before = tmux.screen(true);
    click(6, 5);
    ASSERT_TRUE(testing_support::eventually([&] { return tmux.screen(true) != before; }));
    click(6, 5);
    EXPECT_TRUE(marks_are("  *")) << tmux.screen();
    click(22, 20);
    EXPECT_TRUE(marks_are("***")) << tmux.screen();
    tmux.keys({"Escape"});
}

}  // namespace
