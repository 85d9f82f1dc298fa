// Panning a picture of 1600 x 1200 as a person does it: pixmate in an X
// window (Xvfb plays the display, xdotool types, xwd captures) and in a
// terminal (tmux plays it). The window holds the picture's own pixels at
// each place panned to; the terminal shows each place as it shows a picture
// of just those pixels (ImageMagick cut them out). Pictures that fit the
// screen still go back and on with Left and Right.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/system_table.h"
#include "frontend/toolkit/table.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"
#include "tests/support/window_pictures.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::ScratchDir;

constexpr int screen_width = 640;
constexpr int screen_height = 480;

struct Place {
    int x, y;
};
// Where Right, Down, End and Home take the view from the top-left corner.
constexpr Place home{0, 0}, right{128, 0}, down{128, 96}, end{960, 720};

// A folder of pictures and the program's home beside it, where SYSTEM has
// size to size and a viewing time of 0 (each picture waits for a key).
class PanningFolder {
public:
    PanningFolder() {
        fs::create_directories(pictures());
        fs::create_directories(home());
        testing_support::TestMachine pc({{"PIXMATE_DRIVES", "C=" + home()}});
        EXPECT_TRUE(frontend::create_system_table());
        frontend::toolkit::table().replace("SCALE1", " /SO");
        frontend::toolkit::table().replace("TESTIME1", 0);
        frontend::toolkit::close_table();
        // 16 x 12 blocks of 100 x 100 pixels, each of a colour of its own.
        EXPECT_TRUE(testing_support::imagemagick({"-size", "16x12", "xc:", "-channel", "R", "-fx", "i/16",
                                                  "-channel", "G", "-fx", "j/12", "-channel", "B", "-fx",
                                                  "(i+j)%2", "+channel", "-sample", "1600x1200", big().string()}));
    }
    std::string pictures() const { return dir.str() + "/PICS"; }
    std::string home() const { return dir.str() + "/HOME"; }
    fs::path big() const { return fs::path(pictures()) / "BIG.GIF"; }
    // The screen's part of BIG at `at`, as a picture of its own.
    void cut(const std::string& name, Place at) const {
        EXPECT_TRUE(testing_support::imagemagick(
            {big().string(), "-crop",
             std::to_string(screen_width) + "x" + std::to_string(screen_height) + "+" + std::to_string(at.x) + "+" +
                 std::to_string(at.y),
             "+repage", (fs::path(pictures()) / name).string()}));
    }

    ScratchDir dir;
};

// What the monitor shows of BIG from `at`: its palette through the 6-bit DAC.
machine::RgbImage screen_at(const testing_support::RgbPicture& big, Place at) {
    machine::RgbImage screen{screen_width, screen_height, {}};
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width * 3; ++x) {
            const int six = big.rgb[(std::size_t(at.y + y) * big.width + std::size_t(at.x)) * 3 + std::size_t(x)] >> 2;
            screen.rgb.push_back(static_cast<uint8_t>(six * 4 + six / 16));
        }
    return screen;
}

TEST(PanningInWindow, ArrowsHomeAndEndShowThePicturesOwnPixels) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xwd", "/usr/bin/xwdtopnm"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!testing_support::xdotool_installed()) GTEST_SKIP() << "xdotool is not installed";
    PanningFolder folder;
    // Two pictures that fit the screen, around BIG (the show goes by name).
    constexpr Place first{500, 300}, last{100, 600};
    folder.cut("A.GIF", first);
    folder.cut("C.GIF", last);
    const auto big = testing_support::decode_with_imagemagick(folder.big());
    ASSERT_TRUE(big);
    testing_support::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "no X server could be started";
    const std::string& display = server.display();
    const std::string pictures = folder.pictures();
    testing_support::Child pixmate({testing_support::pixmate_binary(), "--backend", "sdl", pictures + "/A.GIF",
                                    pictures + "/BIG.GIF", pictures + "/C.GIF"},
                                   {"DISPLAY=" + display, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
                                    "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                    "PIXMATE_HOME=" + folder.home(), "ASAN_OPTIONS=detect_leaks=0"},
                                   folder.dir.path() / "out.txt", folder.dir.path() / "err.txt");
    ASSERT_TRUE(pixmate.started());
    const std::string window = "PIX-MATE II PLUS";
    // A build with the sanitizers draws a screen of this size in many seconds.
    auto shows = [&](Place at) {
        return testing_support::window_shows(display, window, screen_at(*big, at), folder.dir, [] {}, std::nullopt,
                                             std::chrono::minutes(1));
    };
    auto type = [&](const std::string& key) {
        auto id = testing_support::xdotool(display, {"search", "--name", "^" + window + "$"});
        ASSERT_TRUE(id);
        ASSERT_TRUE(testing_support::xdotool(
            display, {"mousemove", "--window", id->substr(0, id->find('\n')), "10", "10", "key", key}));
    };
    ASSERT_TRUE(shows(first)) << folder.dir.read("err.txt");
    // Right on a picture that fits goes on; on BIG it pans.
    const struct {
        const char* key;
        Place shown;
    } steps[] = {
        {"Right", home}, {"Right", right}, {"Down", down}, {"End", end}, {"Home", home},
        // PgDn goes on from a picture that pans, Left back from one that fits.
        {"Next", last},  {"Left", home},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        type(step.key);
        EXPECT_TRUE(shows(step.shown)) << folder.dir.read("err.txt");
    }
    pixmate.signal(SIGTERM);
    EXPECT_EQ(pixmate.wait(std::chrono::seconds(10)), std::optional<int>(0)) << folder.dir.read("err.txt");
}

// The bells tmux's alert hook has counted: one for each picture drawn.
int bells(const testing_support::TmuxSession& tmux) {
    const std::string shown = tmux.run({"show-options", "-gv", "@bells"}).out;
    return shown.empty() ? 0 : std::stoi(shown);
}

TEST(PanningInTerminal, EachPlaceLooksLikeThePictureOfItsPixels) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    PanningFolder folder;
    const Place places[] = {home, right, down, end};
    const std::vector<std::string> cuts = {"A1.GIF", "A2.GIF", "A3.GIF", "A4.GIF"};
    for (std::size_t i = 0; i < cuts.size(); ++i) folder.cut(cuts[i], places[i]);
    testing_support::TmuxSession tmux;
    // The program waits for the bell counter before it starts.
    const std::string logs = folder.dir.str();
    std::string command = "cd " + folder.pictures() + " && while [ ! -e " + logs + "/go ]; do sleep 0.05; done; env PIXMATE_HOME=" +
                          folder.home() + " TERM=tmux-256color LANG=C.UTF-8 " + testing_support::pixmate_binary() +
                          " --backend term";
    for (const std::string& cut : cuts) command += " " + cut;
    command += " BIG.GIF > " + logs + "/log 2>&1; echo $? > " + logs + "/status.tmp; mv " + logs +
               "/status.tmp " + logs + "/status; sleep 60";
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);
    tmux.run({"set-option", "-g", "@bells", "0"});
    tmux.run({"set-hook", "-g", "alert-bell", "set-option -gF @bells '#{e|+:#{@bells},1}'"});
    folder.dir.write("go", "");

    // The pane once the `count`-th picture is drawn and all of it has
    // reached the terminal (two captures alike after its bell).
    auto settled = [&](int count) {
        std::string last;
        std::string pane;
        const bool done = eventually(
            [&] {
                pane = tmux.screen(true);
                const bool same = pane == last;
                last = pane;
                return bells(tmux) >= count && same;
            },
            std::chrono::milliseconds(150));
        EXPECT_TRUE(done) << "picture " << count << " not drawn\n" << pane;
        return pane;
    };
    // Each cut waits, then Right goes on: none of them is larger than the screen.
    std::vector<std::string> looks;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        looks.push_back(settled(int(i) + 1));
        tmux.keys({"Right"});
    }
    EXPECT_EQ(settled(int(cuts.size()) + 1), looks[0]) << "BIG from its top-left corner";
    EXPECT_NE(looks[0], looks[1]);
    EXPECT_NE(looks[1], looks[2]);
    EXPECT_NE(looks[2], looks[3]);
    auto shows = [&](const std::string& look) { return eventually([&] { return tmux.screen(true) == look; }); };
    const struct {
        const char* key;
        std::size_t look;
    } steps[] = {
        {"Right", 1}, {"Down", 2}, {"End", 3}, {"Home", 0},
        // PgUp goes back from BIG to A4, Left back from A4 (it fits) to A3.
        {"PPage", 3}, {"Left", 2},
    };
    for (const auto& step : steps) {
        tmux.keys({step.key});
        EXPECT_TRUE(shows(looks[step.look])) << step.key << "\n" << tmux.screen(true);
    }
    // Esc ends the show (BIG was the last file), Esc leaves pixmate.
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.shows(" PIX-MATE II PLUS ")) << tmux.screen();
    tmux.keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return fs::exists(folder.dir.path() / "status"); })) << tmux.screen();
    EXPECT_EQ(folder.dir.read("status"), "0\n") << folder.dir.read("log");
}

}  // namespace
