// pixmate as a person runs it: in a terminal (tmux plays the terminal and
// capture-pane shows what reached it) and in an X window (Xvfb plays the
// display, xwd captures it and netpbm reads the capture). The pictures come
// from netpbm, the printer's pages are counted in the file PIXMATE_PRN names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/system_table.h"
#include "frontend/toolkit/table.h"
#include "tests/support/pcl_reader.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::ScratchDir;
using testing_support::eventually;
using testing_support::pixmate_binary;

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};

// A picture of vertical bands of equal width, drawn by netpbm in the format
// its extension names (GIF, BMP or PCX).
void write_picture(const ScratchDir& dir, const std::string& name, const std::vector<Rgb>& bands,
                   int band_width = 160, int height = 120) {
    std::string ppm = "P6\n" + std::to_string(band_width * int(bands.size())) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (const Rgb& band : bands)
            for (int x = 0; x < band_width; ++x) ppm += {char(band.r), char(band.g), char(band.b)};
    // The drawing stays outside the picture folder and the program's own.
    const fs::path source = dir.write("DRAWINGS/" + fs::path(name).filename().string() + ".ppm", ppm);
    const std::string extension = fs::path(name).extension().string();
    const char* tool = extension == ".BMP" ? "/usr/bin/ppmtobmp" : extension == ".PCX" ? "/usr/bin/ppmtopcx"
                                                                                       : "/usr/bin/pamtogif";
    // A PCX of one colour would be a black and white one: 256 colours instead.
    std::vector<std::string> command{tool};
    if (extension == ".PCX") command.push_back("-8bit");
    command.push_back(source.string());
    const auto made = run_program(command);
    ASSERT_EQ(made.status, 0) << made.err;
    dir.write(name, made.out);
}

// The program's home (PIXMATE_HOME) beside the picture folder PIX-MATE.
std::string home_of(const ScratchDir& dir) { return dir.str() + "/HOME"; }
std::string pictures_of(const ScratchDir& dir) { return dir.str() + "/PIX-MATE"; }

// SYSTEM in the program's home, with a slide-show interval in seconds (0:
// each picture waits for Esc).
void prepare_tables(const ScratchDir& dir, double seconds) {
    fs::create_directories(home_of(dir));
    testing_support::TestMachine pc({{"PIXMATE_DRIVES", "C=" + home_of(dir)}});
    ASSERT_TRUE(frontend::create_system_table());
    frontend::toolkit::table().replace("TESTIME1", seconds * 11000);
    frontend::toolkit::close_table();
}

// The demo's folder in small: PIX-MATE with ONE.GIF (red and blue
// halves) and TWO.GIF (green), and SYSTEM set so that a picture waits for
// Esc instead of a slide-show interval.
void prepare_folder(const ScratchDir& dir) {
    write_picture(dir, "PIX-MATE/ONE.GIF", {red, blue});
    write_picture(dir, "PIX-MATE/TWO.GIF", {green, green});
    prepare_tables(dir, 0);
}

// pixmate in a tmux pane of 80 x 25, run in the picture folder of `folder`
// (drive C:) with its home beside it, the settings `env` and the arguments
// `args`; what it writes goes to `logs`/log and its exit status to
// `logs`/status, outside the folder.
void start_pixmate(const testing_support::TmuxSession& tmux, const ScratchDir& folder, const ScratchDir& logs,
                   const std::string& env, const std::string& args = "--backend term") {
    const std::string l = logs.str();
    const std::string command = "cd " + pictures_of(folder) + " && env PIXMATE_HOME=" + home_of(folder) +
                                " TERM=tmux-256color LANG=C.UTF-8 " + env + " " +
                                pixmate_binary() + " " + args + " > " + l + "/log 2>&1; echo $? > " + l +
                                "/status.tmp; mv " + l + "/status.tmp " + l + "/status; sleep 60";
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);
}

// A program started in the background, ended (by its id) with the test.
class Background {
public:
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        for (const std::string& setting : env) ::putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ~Background() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// The MARKED column of the browse rows ONE and TWO, as the pane shows them.
std::string marks(const std::string& screen) {
    std::istringstream lines(screen);
    std::string marked;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" GIF ") != std::string::npos) marked += line.find('*') != std::string::npos ? '*' : ' ';
    return marked;
}

// On 80 x 24 (xterm's default, tmux with its status bar) the browser loses
// only its blank row 23: both rows of keys stay on the screen.
TEST(PixmateInTerminal, TheBrowserKeepsItsKeyRowsOnTwentyFourRows) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir;
    prepare_folder(dir);
    const std::string d = dir.str();
    testing_support::TmuxSession tmux;
    const std::string command = "cd " + d + " && env TERM=tmux-256color LANG=C.UTF-8 " + pixmate_binary() +
                                " --backend term > " + d + "/log 2>&1; echo $? > " + d + "/status.tmp; mv " + d +
                                "/status.tmp " + d + "/status; sleep 60";
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "24", "-s", "main", command}).status, 0);
    ASSERT_TRUE(tmux.shows("ENTER IN FULL DRIVE AND DIRECTORY PATH")) << tmux.screen();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.shows("DRIVE\\DIRECTORY - C:\\ ")) << tmux.screen();
    const auto lines = tmux.screen_lines();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_NE(lines[0].find(" PIX-MATE II PLUS "), std::string::npos) << tmux.screen();
    EXPECT_EQ(lines[21].find("  └"), 0u) << tmux.screen();
    EXPECT_NE(lines[22].find("F2Preferences"), std::string::npos) << tmux.screen();
    EXPECT_NE(lines[22].find("F10View Image/s"), std::string::npos) << tmux.screen();
    EXPECT_NE(lines[23].find("Ctrl+F5Delete File"), std::string::npos) << tmux.screen();
    EXPECT_NE(lines[23].find("Ctrl+F8View & Print Screen"), std::string::npos) << tmux.screen();
    EXPECT_NE(lines[23].find("F1Help"), std::string::npos) << tmux.screen();
    tmux.keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return fs::exists(dir.path() / "status"); })) << tmux.screen();
    EXPECT_EQ(dir.read("status"), "0\n") << dir.read("log");
}

TEST(PixmateInTerminal, MarkViewAndPrintTwoPictures) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir;
    prepare_folder(dir);
    const std::string d = dir.str();
    testing_support::TmuxSession tmux;
    const std::string command = "cd " + pictures_of(dir) + " && env PIXMATE_HOME=" + home_of(dir) +
                                " PIXMATE_PRN=" + d + "/printer.out TERM=tmux-256color LANG=C.UTF-8 " +
                                pixmate_binary() + " --backend term > " + d + "/log 2>&1; echo $? > " + d +
                                "/status.tmp; mv " + d + "/status.tmp " + d + "/status; sleep 60";
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);

    // The directory prompt (blank: C:\, the folder it was started in), then straight to the
    // browser: there is no PIXMATE.GIF to wait on.
    ASSERT_TRUE(tmux.shows("ENTER IN FULL DRIVE AND DIRECTORY PATH")) << tmux.screen();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.shows("DRIVE\\DIRECTORY - C:\\ ")) << tmux.screen();
    const std::string browser = tmux.screen();
    for (const char* text : {" PIX-MATE II PLUS ", "│ONE          │ GIF │", "│TWO          │ GIF │",
                             " VIEW AND PRINT SETTINGS", "PIXEL SCALE - BEST FIT-PROPORTIONAL",
                             "VIEWING TIME - INDEFINATELY", "F10", "View Image/s", "Print Image/s"})
        EXPECT_NE(browser.find(text), std::string::npos) << text << "\n" << browser;

    // F1: the keys in a box; any key gives the browser back as it was.
    tmux.keys({"F1"});
    ASSERT_TRUE(tmux.shows(" HELP - THE FILE BROWSER ")) << tmux.screen();
    EXPECT_TRUE(tmux.shows("CHANGE DRIVE\\DIRECTORY")) << tmux.screen();
    tmux.keys({"Space"});
    EXPECT_TRUE(eventually([&] { return tmux.screen() == browser; })) << tmux.screen();

    // Mark both; F10 shows ONE (red and blue) until Esc, then TWO (green).
    tmux.keys({"Enter", "Down", "Enter"});
    ASSERT_TRUE(eventually([&] { return marks(tmux.screen()) == "**"; })) << tmux.screen();
    tmux.keys({"F10"});
    const std::string red = "48;5;196m";
    const std::string blue = "48;5;21m";
    const std::string green = "48;5;46m";
    ASSERT_TRUE(eventually([&] {
        const std::string s = tmux.screen(true);
        return s.find(red) != std::string::npos && s.find(blue) != std::string::npos;
    })) << tmux.screen(true);
    EXPECT_EQ(tmux.screen().find("PIX-MATE II PLUS"), std::string::npos);
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.shows(green, true)) << tmux.screen(true);
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.shows(" PIX-MATE II PLUS ")) << tmux.screen();
    EXPECT_TRUE(eventually([&] { return marks(tmux.screen()) == "  "; })) << tmux.screen();

    // Mark all, F8 prints both; the browser comes back with the marks gone.
    tmux.keys({"F3"});
    ASSERT_TRUE(eventually([&] { return marks(tmux.screen()) == "**"; })) << tmux.screen();
    tmux.keys({"F8"});
    ASSERT_TRUE(eventually([&] {
        const std::string s = tmux.screen();
        return s.find(" PIX-MATE II PLUS ") != std::string::npos && marks(s) == "  ";
    }, std::chrono::milliseconds(100))) << tmux.screen();
    tmux.keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return fs::exists(dir.path() / "status"); })) << tmux.screen();
    EXPECT_EQ(dir.read("status"), "0\n") << dir.read("log");

    // Two LaserJet pages: each starts its raster graphics and is ejected.
    const testing_support::PclStream printed = testing_support::read_pcl(dir.read("printer.out"));
    EXPECT_TRUE(printed.complete);
    EXPECT_EQ(printed.count("*r1A"), 2);
    EXPECT_EQ(printed.form_feeds, 2);
    EXPECT_EQ(printed.count("*rB"), 2);
}

// How many GIF rows of the browse show a mark.
int marked_rows(const std::string& screen) {
    const std::string page = marks(screen);
    return int(std::count(page.begin(), page.end(), '*'));
}

// Whether the browse row of `name` shows a mark.
bool row_marked(const std::string& screen, const std::string& name) {
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);)
        if (line.find("│" + name + " ") != std::string::npos) return line.find('*') != std::string::npos;
    return false;
}

bool shows_colour(const testing_support::TmuxSession& tmux, const std::string& colour) {
    return tmux.screen(true).find(colour) != std::string::npos;
}

const std::string red_cell = "48;5;196m";
const std::string green_cell = "48;5;46m";
const std::string blue_cell = "48;5;21m";

class PixmateInTmux : public ::testing::Test {
public:
    void SetUp() override {
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    }
    // The directory prompt answered with `folder` ("" for C:\, the picture folder).
    void to_browser(const std::vector<std::string>& folder = {}) {
        ASSERT_TRUE(tmux.shows("ENTER IN FULL DRIVE AND DIRECTORY PATH")) << tmux.screen();
        tmux.keys(folder);
        tmux.keys({"Enter"});
        ASSERT_TRUE(tmux.shows(" PIX-MATE II PLUS ")) << tmux.screen();
    }
    bool ended_with(const char* status) {
        return eventually([&] { return fs::exists(logs.path() / "status"); }) && logs.read("status") == status;
    }

    ScratchDir dir;
    ScratchDir logs;
    testing_support::TmuxSession tmux;
};

TEST_F(PixmateInTmux, EscEndsASlideShowWhileWaitingAndWhileDrawing) {
    // Twenty pictures of 800 x 600 at five seconds each: a show that did not
    // stop would take well over a minute.
    for (int i = 1; i <= 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PIX-MATE/P%02d.GIF", i);
        write_picture(dir, name, {i == 1 ? red : green, blue}, 400, 600);
    }
    prepare_tables(dir, 5);
    start_pixmate(tmux, dir, logs, "PIXMATE_PRN=" + logs.str() + "/printer.out");
    to_browser();
    tmux.keys({"F3"});
    ASSERT_TRUE(eventually([&] { return marked_rows(tmux.screen()) == 17; })) << tmux.screen();

    // Esc while the first picture stands: the show ends, the first lost its mark.
    tmux.keys({"F10"});
    ASSERT_TRUE(eventually([&] { return shows_colour(tmux, red_cell); })) << tmux.screen(true);
    tmux.keys({"Escape"});
    ASSERT_TRUE(eventually([&] {
        const std::string s = tmux.screen();
        return s.find(" PIX-MATE II PLUS ") != std::string::npos && marked_rows(s) == 16;
    })) << tmux.screen();

    // Esc typed with F10 reaches the engine while P02 is drawn: the show ends
    // there, P02 unmarked, P03 on still marked.
    tmux.keys({"F10", "Escape"});
    ASSERT_TRUE(eventually([&] {
        const std::string s = tmux.screen();
        return s.find(" PIX-MATE II PLUS ") != std::string::npos && marked_rows(s) == 15;
    })) << tmux.screen();
    const std::string browser = tmux.screen();
    EXPECT_FALSE(row_marked(browser, "P02")) << browser;
    EXPECT_TRUE(row_marked(browser, "P03")) << browser;
    tmux.keys({"Escape"});
    EXPECT_TRUE(ended_with("0\n")) << logs.read("log");
}

// Esc, or any key, that closes a box or a menu goes no further: the browser
// stays open and as it was, and still answers its keys.
TEST_F(PixmateInTmux, KeysThatCloseABoxOrMenuGoNoFurther) {
    prepare_folder(dir);
    start_pixmate(tmux, dir, logs, "");
    to_browser();
    ASSERT_TRUE(tmux.shows("VIEWING TIME - INDEFINATELY")) << tmux.screen();
    const std::string browser = tmux.screen();
    const struct {
        std::vector<std::string> open;
        const char* shows;
        std::vector<std::string> close;
    } steps[] = {
        {{"F1"}, " HELP - THE FILE BROWSER ", {"Escape"}},
        {{"F1"}, " HELP - THE FILE BROWSER ", {"Enter"}},
        {{"F2"}, " RETURN ", {"Escape"}},
        {{"F2", "Down", "Enter"}, " SCALING PREFERENCES MENU ", {"Escape", "Escape"}},
        {{"F2", "Down", "Down", "Down", "Down", "Enter"}, " BRIGHTNESS SELECTION ", {"Escape", "Escape"}},
        {{"F2", "Down", "Down", "Down", "Down", "Down", "Enter"}, " TIME INTERVAL SELECTION ", {"Escape", "Escape"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shows);
        tmux.keys(step.open);
        ASSERT_TRUE(tmux.shows(step.shows)) << tmux.screen();
        tmux.keys(step.close);
        ASSERT_TRUE(eventually([&] { return tmux.screen() == browser; })) << tmux.screen();
        // Still the program's browser: F3 marks both rows, F4 clears them.
        tmux.keys({"F3"});
        ASSERT_TRUE(eventually([&] { return marks(tmux.screen()) == "**"; })) << tmux.screen();
        tmux.keys({"F4"});
        ASSERT_TRUE(eventually([&] { return tmux.screen() == browser; })) << tmux.screen();
    }
    tmux.keys({"Escape"});
    EXPECT_TRUE(ended_with("0\n")) << logs.read("log");
}

// With a viewing time of 0 the keys the screens name go on and back: Space
// and Right to the next picture, Left to the one before.
TEST_F(PixmateInTmux, WaitingPictureGoesOnWithSpaceAndRightAndBackWithLeft) {
    prepare_folder(dir);
    start_pixmate(tmux, dir, logs, "");
    to_browser();
    tmux.keys({"F3"});
    ASSERT_TRUE(eventually([&] { return marks(tmux.screen()) == "**"; })) << tmux.screen();
    auto shows_one = [&] { return shows_colour(tmux, red_cell) && shows_colour(tmux, blue_cell); };
    auto shows_two = [&] { return shows_colour(tmux, green_cell) && !shows_colour(tmux, red_cell); };
    tmux.keys({"F10"});
    ASSERT_TRUE(eventually(shows_one)) << tmux.screen(true);
    tmux.keys({"Space"});
    ASSERT_TRUE(eventually(shows_two)) << tmux.screen(true);
    tmux.keys({"Left"});
    ASSERT_TRUE(eventually(shows_one)) << tmux.screen(true);
    tmux.keys({"Right"});
    ASSERT_TRUE(eventually(shows_two)) << tmux.screen(true);
    tmux.keys({"Right"});
    ASSERT_TRUE(eventually([&] {
        const std::string s = tmux.screen();
        return s.find(" PIX-MATE II PLUS ") != std::string::npos && marks(s) == "  ";
    })) << tmux.screen();
    tmux.keys({"Escape"});
    EXPECT_TRUE(ended_with("0\n")) << logs.read("log");
}

// Two Escs to leave a slide show: the show ends, the browser stays open.
TEST_F(PixmateInTmux, TwoEscsEndASlideShowAndLeaveTheBrowserOpen) {
    prepare_folder(dir);
    prepare_tables(dir, 5);
    start_pixmate(tmux, dir, logs, "");
    to_browser();
    tmux.keys({"F3"});
    ASSERT_TRUE(eventually([&] { return marks(tmux.screen()) == "**"; })) << tmux.screen();
    tmux.keys({"F10"});
    ASSERT_TRUE(eventually([&] { return shows_colour(tmux, red_cell); })) << tmux.screen(true);
    tmux.keys({"Escape", "Escape"});
    ASSERT_TRUE(eventually([&] {
        const std::string s = tmux.screen();
        return s.find(" PIX-MATE II PLUS ") != std::string::npos && marks(s) == " *";
    })) << tmux.screen();
    // The browser answers: Enter marks ONE again.
    tmux.keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return marks(tmux.screen()) == "**"; })) << tmux.screen();
    EXPECT_FALSE(fs::exists(logs.path() / "status"));
    tmux.keys({"Escape"});
    EXPECT_TRUE(ended_with("0\n")) << logs.read("log");
}

TEST_F(PixmateInTmux, SameNameInThreeFormatsShowsEachFile) {
    write_picture(dir, "PIX-MATE/SAME.BMP", {red, red});
    write_picture(dir, "PIX-MATE/SAME.GIF", {green, green});
    write_picture(dir, "PIX-MATE/SAME.PCX", {blue, blue});
    prepare_tables(dir, 0);
    start_pixmate(tmux, dir, logs, "");
    to_browser();
    tmux.keys({"F3", "F10"});
    std::vector<std::string> screens;
    for (const std::string& colour : {red_cell, green_cell, blue_cell}) {
        EXPECT_TRUE(eventually([&] { return shows_colour(tmux, colour); })) << colour << "\n" << tmux.screen(true);
        screens.push_back(tmux.screen(true));
        tmux.keys({"Escape"});
    }
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_NE(screens[0], screens[1]);
    EXPECT_NE(screens[1], screens[2]);
    EXPECT_TRUE(tmux.shows(" PIX-MATE II PLUS ")) << tmux.screen();
}

TEST_F(PixmateInTmux, VgaCardShowsEachPictureForItsInterval) {
    write_picture(dir, "PIX-MATE/ONE.GIF", {red, red});
    write_picture(dir, "PIX-MATE/TWO.GIF", {green, green});
    prepare_tables(dir, 3);
    start_pixmate(tmux, dir, logs, "PIXMATE_VIDEO=vga");
    to_browser();
    tmux.keys({"F3", "F10"});
    ASSERT_TRUE(eventually([&] { return shows_colour(tmux, red_cell); })) << tmux.screen(true);
    const auto red_seen = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return shows_colour(tmux, green_cell); })) << tmux.screen(true);
    // The window corrected to the VGA screen ("06") is no reason to hurry on:
    // the next picture waits (at least half of) its 3 seconds.
    EXPECT_GE(std::chrono::steady_clock::now() - red_seen, std::chrono::milliseconds(1500));
    EXPECT_TRUE(tmux.shows(" PIX-MATE II PLUS ")) << tmux.screen();
}

TEST_F(PixmateInTmux, DeletingSaysWhatGoesAndSparesTheProgramsFiles) {
    prepare_folder(dir);
    start_pixmate(tmux, dir, logs, "XDG_DATA_HOME=" + logs.str());
    to_browser();
    tmux.keys({"C-F5"});
    EXPECT_TRUE(tmux.shows("DELETING FILE - C:\\ONE.GIF")) << tmux.screen();
    EXPECT_TRUE(eventually([&] { return !fs::exists(dir.path() / "PIX-MATE/ONE.GIF"); }));
    EXPECT_TRUE(eventually([&] { return fs::exists(logs.path() / "Trash/info/ONE.GIF.trashinfo"); }));

    // The picture folder lists its pictures only: the program's files are in its home.
    ASSERT_TRUE(tmux.shows("│TWO          │ GIF │")) << tmux.screen();
    for (const char* own : {"│SYSTEM ", "│DATABASE ", "│RGH "})
        EXPECT_EQ(tmux.screen().find(own), std::string::npos) << own << "\n" << tmux.screen();
    tmux.keys({"Escape"});
    EXPECT_TRUE(ended_with("0\n")) << logs.read("log");
    EXPECT_TRUE(fs::exists(home_of(dir) + "/SYSTEM.DBF"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(pictures_of(dir))) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"TWO.GIF"});
}

TEST_F(PixmateInTmux, SmallPicturePrintsAndAFailedPrintKeepsItsMark) {
    write_picture(dir, "PIX-MATE/DOT.GIF", {red, blue}, 32, 48);  // 64 x 48
    dir.write("PIX-MATE/BAD.GIF", "no picture");
    prepare_tables(dir, 0);
    start_pixmate(tmux, dir, logs, "PIXMATE_PRN=" + logs.str() + "/printer.out");
    to_browser();
    tmux.keys({"F3", "F8"});
    // BAD.GIF comes first: said in a box, and kept marked.
    ASSERT_TRUE(tmux.shows("FILE BAD.GIF WAS NOT PRINTED.")) << tmux.screen();
    EXPECT_NE(tmux.screen().find(" PRINT ERROR "), std::string::npos) << tmux.screen();
    tmux.keys({"Space"});
    ASSERT_TRUE(eventually([&] {
        const std::string s = tmux.screen();
        return s.find(" PIX-MATE II PLUS ") != std::string::npos && marks(s) == "* ";
    })) << tmux.screen();
    tmux.keys({"Escape"});
    ASSERT_TRUE(ended_with("0\n")) << logs.read("log");
    const testing_support::PclStream printed = testing_support::read_pcl(logs.read("printer.out"));
    EXPECT_TRUE(printed.complete);
    EXPECT_EQ(printed.count("*r1A"), 1);
    EXPECT_EQ(printed.form_feeds, 1);
}

// The bells tmux's alert hook has counted (in the server, as it takes them).
int bells_counted(const testing_support::TmuxSession& tmux) {
    const std::string shown = tmux.run({"show-options", "-gv", "@bells"}).out;
    return shown.empty() ? 0 : std::stoi(shown);
}

// The terminal's bell, as tmux's alert hook counts it, while moving past
// the first row twice (the error tone each time). After the program
// ends, a bell of the test's own written to the pane's terminal comes after
// all of the program's: once it is counted, so are they.
int bells_at_two_error_tones(PixmateInTmux& test, testing_support::TmuxSession& tmux, const ScratchDir& dir,
                             const ScratchDir& logs, const std::string& env) {
    prepare_folder(dir);
    start_pixmate(tmux, dir, logs, env);
    tmux.run({"set-option", "-g", "@bells", "0"});
    tmux.run({"set-hook", "-g", "alert-bell", "set-option -gF @bells '#{e|+:#{@bells},1}'"});
    test.to_browser();
    // Up on the first row only sounds, each time.
    tmux.keys({"Up", "Up", "Escape"});
    EXPECT_TRUE(eventually([&] { return fs::exists(logs.path() / "status"); }));
    const int before_ours = bells_counted(tmux);
    {
        std::ofstream terminal(tmux.pane("#{pane_tty}"));
        terminal << '\a' << std::flush;
    }
    EXPECT_TRUE(eventually([&] { return bells_counted(tmux) > before_ours; }));
    return bells_counted(tmux) - 1;
}

TEST_F(PixmateInTmux, EachToneRingsTheBell) {
    EXPECT_EQ(bells_at_two_error_tones(*this, tmux, dir, logs, ""), 2);
}

TEST_F(PixmateInTmux, NoBellWithSoundOff) {
    EXPECT_EQ(bells_at_two_error_tones(*this, tmux, dir, logs, "PIXMATE_SOUND=off"), 0);
}

TEST_F(PixmateInTmux, UnreachableDisplayLeavesTheTerminal) {
    // A display number nothing serves.
    int number = 500 + int(::getpid() % 400);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string display = ":" + std::to_string(number);
    prepare_folder(dir);
    // SDL's own libraries keep what they allocated (the sanitizer build).
    const std::string settings = "DISPLAY=" + display + " WAYLAND_DISPLAY= SDL_VIDEODRIVER= SDL_AUDIODRIVER=dummy";
    start_pixmate(tmux, dir, logs, settings + " ASAN_OPTIONS=detect_leaks=0", "");
    to_browser();
    tmux.keys({"Escape"});
    ASSERT_TRUE(ended_with("0\n")) << logs.read("log");
    const std::string said = logs.read("log");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("cannot open a window on DISPLAY=" + display), std::string::npos) << said;

    // Asked for a window by name, it ends there.
    const auto run = run_program({pixmate_binary(), "--backend", "sdl"},
                                 {{"DISPLAY", display},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"SDL_VIDEODRIVER", ""},
                                  {"SDL_AUDIODRIVER", "dummy"},
                                  {"ASAN_OPTIONS", "detect_leaks=0"}},
                                 dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("cannot open a window on DISPLAY=" + display), std::string::npos) << run.err;
}

// The colours of a capture: how many pixels are pure red, blue and green.
struct ColourCount {
    long red = 0, blue = 0, green = 0;
};

// Reads a binary PPM (P6) as netpbm writes it, with one or two bytes a sample.
ColourCount count_colours(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    ColourCount count;
    if (magic != "P6" || (maxval != 255 && maxval != 65535) || width <= 0 || height <= 0) return count;
    const std::size_t sample = maxval == 255 ? 1 : 2;
    const std::string pixels = ppm.substr(std::size_t(in.tellg()));
    // The high byte decides: full is 255 (or 255 255), none is 0.
    auto level = [&](std::size_t at) { return uint8_t(pixels[at]); };
    for (std::size_t at = 0; at + 3 * sample <= pixels.size(); at += 3 * sample) {
        const uint8_t r = level(at), g = level(at + sample), b = level(at + 2 * sample);
        count.red += r == 255 && g == 0 && b == 0;
        count.blue += r == 0 && g == 0 && b == 255;
        count.green += r == 0 && g == 255 && b == 0;
    }
    return count;
}

TEST(PixmateInWindow, F10ShowsThePictureInTheWindow) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xwd", "/usr/bin/xwdtopnm"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    ScratchDir dir;
    prepare_folder(dir);

    // A display number of our own: the first free one from a number this test picks.
    int display = 0;
    std::unique_ptr<Background> server;
    for (int attempt = 0; attempt < 20 && !server; ++attempt) {
        const int number = 300 + int((::getpid() + attempt * 37) % 600);
        if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
        auto started = std::make_unique<Background>(
            std::vector<std::string>{"/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0", "800x600x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, dir.path());
        if (eventually([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || !started->running(); }) &&
            started->running()) {
            display = number;
            server = std::move(started);
        }
    }
    ASSERT_TRUE(server) << "Xvfb did not start";
    const std::string name = ":" + std::to_string(display);
    // Its socket comes before it takes clients: the window waits until it does.
    ASSERT_TRUE(eventually([&] {
        return run_program({"/usr/bin/xwd", "-root", "-silent", "-display", name, "-out", "/dev/null"}).status == 0;
    })) << "Xvfb on " << name << " takes no clients";
    ASSERT_TRUE(server->running()) << "Xvfb on " << name << " ended";

    // The keys are typed ahead: the directory prompt, mark ONE, F10.
    Background pixmate({pixmate_binary(), "--backend", "sdl", "--keys", "ENTER ENTER F10"},
                       {"DISPLAY=" + name, "SDL_AUDIODRIVER=dummy", "PIXMATE_PRN=" + dir.str() + "/printer.out",
                        "PIXMATE_HOME=" + home_of(dir)},
                       pictures_of(dir));
    const fs::path xwd = dir.path() / "capture.xwd";
    ColourCount seen;
    const bool shown = eventually(
        [&] {
            if (run_program({"/usr/bin/xwd", "-root", "-silent", "-display", name, "-out", xwd.string()}).status != 0)
                return false;
            const auto ppm = run_program({"/usr/bin/xwdtopnm", xwd.string()});
            seen = count_colours(ppm.out);
            return seen.red > 0 && seen.blue > 0;
        },
        std::chrono::milliseconds(300));
    ASSERT_TRUE(shown) << "red " << seen.red << ", blue " << seen.blue;
    EXPECT_TRUE(pixmate.running());
    // Green is TWO's, which waits for Esc on ONE.
    EXPECT_EQ(seen.green, 0);
}

}  // namespace
