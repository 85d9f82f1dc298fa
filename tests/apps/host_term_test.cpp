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

    // A fresh server and an empty folder, for a test that starts the program
    // more than once.
    void start_afresh() {
        tmux_ = std::make_unique<testing_support::TmuxSession>();
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    }

    // The shell command that runs the program, told to read `keys` keys (and
    // to show a picture), its output in child.log.
    std::string child_command(int keys, bool picture) const {
        const std::string d = dir_.str();
        return std::string("env ") + report_variable + "=" + d + "/report PIXMATE_TERM_KEYS=" + std::to_string(keys) +
               (picture ? " PIXMATE_TERM_PICTURE=1" : "") + " LANG=C.UTF-8 TERM=" + GetParam() + " " +
               fs::read_symlink("/proc/self/exe").string() +
               " --gtest_also_run_disabled_tests --gtest_filter=HostTermChild.* > " + d + "/child.log 2>&1";
    }

    // Starts the program on an 80 x 25 pane; the shell around it records
    // the terminal before and after and how the program ended.
    void start(int keys, bool picture = false) {
        std::string d = dir_.str();
        // The shell outlives a Ctrl-C meant for the program (a trap, unlike an
        // ignored signal, is not handed down to the program).
        std::string command = "cd " + d + "; trap true INT; stty -g > before; " + record_flags("flags.before") + "; " +
                              child_command(keys, picture) +
                              "; echo $? > status.tmp; stty -g > after; mv status.tmp status; sleep 60";
        auto started = tmux_->run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command});
        ASSERT_EQ(started.status, 0) << started.err;
        ASSERT_TRUE(shown(picture)) << "the screen never appeared\n" << dir_.read("child.log");
    }

    // The program's screen is up (text or picture), within the deadline.
    bool shown(bool picture) const {
        return eventually([&] {
            auto lines = tmux_->screen_lines(picture);
            if (picture) return lines.size() > 5 && lines[5].find(red_and_blue().second) != std::string::npos;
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

}  // namespace
