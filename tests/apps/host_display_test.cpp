// Pictures the hosts show: PNG files written by qv, and the SDL window in a
// real X server (Xvfb), captured with xwd and decoded by netpbm
// (tests/support/x_display.h).
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/jobs/entries.h"
#include "host/png_writer.h"
#include "host/sdl.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"
#include "tests/support/window_pictures.h"
#include "tests/support/x_display.h"

#if defined(__SANITIZE_ADDRESS__)
// Allocations the system's SDL, X and D-Bus libraries keep (on any thread)
// are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libdbus-1\n";
}
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::ScratchDir;
using testing_support::TestMachine;
using testing_support::capture_window;
using testing_support::differing_pixels;
using testing_support::letterboxed;
using testing_support::window_shows;
using testing_support::WindowSize;
using testing_support::Child;
using testing_support::parse_ppm;
using testing_support::Xvfb;
using testing_support::xdotool;
using testing_support::xdotool_installed;

std::optional<machine::RgbImage> decode_png(const fs::path& path) {
    auto run = run_program({"/usr/bin/pngtopam", path.string()});
    if (run.status != 0) return std::nullopt;
    return parse_ppm(run.out);
}

// Sets an environment variable for the test's life.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentSetting() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// The system's SDL, X and D-Bus libraries keep allocations to the end of the
// process; under the leak checker they are not ours to answer for. Children
// run without it, and allocations in this process are not counted while an
// object of this class lives. (The tests draw with SDL's software renderer:
// an OpenGL driver's threads outlive the window and trip the leak checker.)
const std::pair<std::string, std::string> child_leaks_unchecked{"ASAN_OPTIONS", "detect_leaks=0"};
class LibraryLeaksUnchecked {
public:
#if defined(__SANITIZE_ADDRESS__)
    LibraryLeaksUnchecked() { __lsan_disable(); }
    ~LibraryLeaksUnchecked() { __lsan_enable(); }
#else
    LibraryLeaksUnchecked() = default;
#endif
    LibraryLeaksUnchecked(const LibraryLeaksUnchecked&) = delete;
    LibraryLeaksUnchecked& operator=(const LibraryLeaksUnchecked&) = delete;
};

// A text page with every attribute's colours and characters across the
// code page, the way the front end's screens look.
void write_sample_text(machine::Machine& pc) {
    for (int row = 0; row < machine::TextPage::rows; ++row) {
        for (int col = 0; col < machine::TextPage::columns; ++col) {
            machine::Cell& cell = pc.text.at(row, col);
            cell.ch = static_cast<uint8_t>(row * 80 + col);
            cell.attr = static_cast<uint8_t>((row * 7 + col) & 0x7F);
        }
    }
    const std::string title = "PIXMATE";
    for (std::size_t i = 0; i < title.size(); ++i) pc.text.at(0, static_cast<int>(i)) = {uint8_t(title[i]), 0x1E};
    pc.text.cursor_visible = false;
}

// Captures until two in a row show the same picture that is not all one
// colour: the program has drawn its screen and waits.
::testing::AssertionResult window_settles(const std::string& display, const std::string& name,
                                          const ScratchDir& dir) {
    std::optional<machine::RgbImage> before;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        auto shot = capture_window(display, name, dir);
        if (shot && before && differing_pixels(*shot, *before) == 0 && shot->rgb.size() >= 3 &&
            std::any_of(shot->rgb.begin() + 3, shot->rgb.end(), [&](uint8_t v) { return v != shot->rgb[0]; }))
            return ::testing::AssertionSuccess();
        before = std::move(shot);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ::testing::AssertionFailure() << "window " << name << " never settled";
}

// The X window of that name, once it is there.
std::optional<std::string> window_id(const std::string& display, const std::string& name,
                                     const std::function<void()>& between = [] {}) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        between();
        if (auto found = xdotool(display, {"search", "--name", "^" + name + "$"})) {
            std::string id = found->substr(0, found->find('\n'));
            if (!id.empty()) return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

void set_video_mode(machine::Machine& pc, uint8_t mode) {
    machine::Regs regs;
    regs.ax = mode;
    pc.interrupt(0x10, regs);
}

// Mode 13h with bands of colour that show where every part of the picture went.
void draw_banded_picture(machine::Machine& pc) {
    set_video_mode(pc, 0x13);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pc.write8(0xA0000 + uint32_t(y) * 320 + x, uint8_t(1 + x / 40 + (y / 50) * 8));
}

machine::RgbImage render_after(const std::vector<std::pair<std::string, std::string>>& calls) {
    TestMachine pc;
    for (const auto& [name, arg] : calls) engine::find_entry(name)->call(arg);
    return pc->render();
}

TEST(PngWriter, NetpbmDecodesExactlyThePixelsWritten) {
    ScratchDir dir;
    std::mt19937 random(7);
    for (auto [width, height] : {std::pair{1, 1}, {7, 3}, {720, 400}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        machine::RgbImage picture{width, height, std::vector<uint8_t>(std::size_t(width) * height * 3)};
        for (uint8_t& byte : picture.rgb) byte = static_cast<uint8_t>(random());
        fs::path path = dir.path() / "picture.png";
        std::string error;
        ASSERT_TRUE(host::write_png(path.string(), picture, &error)) << error;
        auto decoded = decode_png(path);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, width);
        EXPECT_EQ(decoded->height, height);
        EXPECT_TRUE(decoded->rgb == picture.rgb);
    }
}

TEST(PngWriter, ReportsWhatCannotBeWritten) {
    ScratchDir dir;
    machine::RgbImage picture{64, 64, std::vector<uint8_t>(64 * 64 * 3, 0x55)};
    std::string error;
    EXPECT_FALSE(host::write_png((dir.path() / "no/such/folder/x.png").string(), picture, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(host::write_png("/dev/full", picture, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(host::write_png((dir.path() / "x.png").string(), machine::RgbImage{}, &error));
    machine::RgbImage short_of_pixels{4, 4, std::vector<uint8_t>(10)};
    EXPECT_FALSE(host::write_png((dir.path() / "x.png").string(), short_of_pixels, &error));
}

TEST(QvScreenshot, WritesWhatTheMonitorShows) {
    ScratchDir dir;
    auto run = run_program({PIXMATE_QV_BINARY, "--screenshot", "shot.png", "QV_TEXT", ""}, {}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "00\n");
    auto shot = decode_png(dir.path() / "shot.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 720);
    EXPECT_EQ(shot->height, 400);
    EXPECT_EQ(differing_pixels(*shot, render_after({{"QV_TEXT", ""}})), 0u);

    auto unwritable = run_program({PIXMATE_QV_BINARY, "--screenshot", "no/such/dir/shot.png", "CARD", ""}, {},
                                  dir.path());
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("qv: --screenshot: cannot write"), std::string::npos) << unwritable.err;
}

TEST(SdlHost, WithoutADisplayRunsUnseenAndEnds) {
    ScratchDir dir;
    auto run = run_program({PIXMATE_QV_BINARY, "--backend", "sdl", "--wait", "CARD", ""},
                           {{"DISPLAY", ""},
                            {"WAYLAND_DISPLAY", ""},
                            {"SDL_VIDEODRIVER", ""},
                            {"SDL_AUDIODRIVER", "dummy"},
                            child_leaks_unchecked},
                           dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), 10u) << run.out;
}

class SdlInXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xwd") || !fs::exists("/usr/bin/xwdtopnm"))
            GTEST_SKIP() << "Xvfb, xwd or xwdtopnm is not installed";
        server_ = std::make_unique<Xvfb>();
        ASSERT_FALSE(server_->display().empty()) << "no X server could be started";
    }
    const std::string& display() const { return server_->display(); }

    ScratchDir dir_;

private:
    std::unique_ptr<Xvfb> server_;
};

TEST_F(SdlInXvfb, TheWindowShowsTheRenderedTextPage) {
    EnvironmentSetting x_display("DISPLAY", display());
    EnvironmentSetting no_wayland("WAYLAND_DISPLAY", "");
    EnvironmentSetting driver("SDL_VIDEODRIVER", "");
    EnvironmentSetting silent("SDL_AUDIODRIVER", "dummy");
    EnvironmentSetting drawn_here("SDL_RENDER_DRIVER", "software");
    TestMachine pc;
    write_sample_text(pc.machine());
    [[maybe_unused]] LibraryLeaksUnchecked unchecked;
    std::string error;
    auto sdl = host::SdlHost::open("pixmate-test", {}, &error);
    ASSERT_TRUE(sdl) << error;
    EXPECT_EQ(sdl->driver(), "x11");
    pc->attach_host(sdl.get());
    machine::RgbImage expected = pc->render();
    EXPECT_TRUE(window_shows(display(), "pixmate-test", expected, dir_,
                             [&] { sdl->wait_for_input(pc.machine(), std::chrono::milliseconds(20)); }));
    pc->attach_host(nullptr);
}

TEST_F(SdlInXvfb, KeysAndTheWindowClosing) {
    EnvironmentSetting x_display("DISPLAY", display());
    EnvironmentSetting driver("SDL_VIDEODRIVER", "");
    EnvironmentSetting silent("SDL_AUDIODRIVER", "dummy");
    EnvironmentSetting drawn_here("SDL_RENDER_DRIVER", "software");
    TestMachine pc;
    [[maybe_unused]] LibraryLeaksUnchecked unchecked;
    std::string error;
    auto sdl = host::SdlHost::open("pixmate-keys", {{'s', 0x1F}}, &error);
    ASSERT_TRUE(sdl) << error;
    sdl->type_ahead(pc.machine());

    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.sym = SDLK_F5;
    press.key.keysym.mod = KMOD_NONE;
    SDL_PushEvent(&press);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "a\xC3\xA9");
    SDL_PushEvent(&text);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    sdl->refresh(pc.machine());

    std::vector<machine::Key> expected = {{'s', 0x1F}, {0x00, 0x3F}, {'a', 0x1E}, {0x82, 0x00}, {0x1B, 0x01}};
    for (machine::Key key : expected) {
        auto got = pc->keyboard.take();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->ascii, key.ascii);
        EXPECT_EQ(got->scan, key.scan);
    }
    EXPECT_TRUE(pc->keyboard.empty());
    EXPECT_TRUE(sdl->closed());
    // Once closed, every wait for a key gets Esc.
    sdl->key_starved(pc.machine());
    EXPECT_EQ(pc->keyboard.take().value_or(machine::Key{}).scan, 0x01);
}

TEST_F(SdlInXvfb, QvShowsItsScreenAndEndsOnSigterm) {
    Child qv({PIXMATE_QV_BINARY, "--backend", "sdl", "--wait", "QV_TEXT", ""},
             {"DISPLAY=" + display(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
              "SDL_RENDER_DRIVER=software",
              child_leaks_unchecked.first + "=" + child_leaks_unchecked.second},
             dir_.path() / "out.txt", dir_.path() / "err.txt");
    ASSERT_TRUE(qv.started());
    EXPECT_TRUE(window_shows(display(), "qv", render_after({{"QV_TEXT", ""}}), dir_)) << dir_.read("err.txt");
    EXPECT_TRUE(qv.running()) << "qv did not wait for a key\n" << dir_.read("err.txt");
    // SDL takes SIGTERM as the window's closing: Esc ends the wait.
    qv.signal(SIGTERM);
    EXPECT_EQ(qv.wait(std::chrono::seconds(10)), std::optional<int>(0));
    EXPECT_EQ(dir_.read("out.txt"), "00\n");
}

// The window's own host, in this process, on the test's X server, at the
// screen's top-left corner (or where a window manager puts it).
class SdlWindowInXvfb : public SdlInXvfb {
protected:
    virtual bool managed() const { return false; }

    void SetUp() override {
        SdlInXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!xdotool_installed()) GTEST_SKIP() << "xdotool is not installed";
        if (managed()) start_window_manager();
        if (IsSkipped() || HasFatalFailure()) return;
        settings_.emplace_back("DISPLAY", display());
        settings_.emplace_back("WAYLAND_DISPLAY", "");
        settings_.emplace_back("SDL_VIDEODRIVER", "");
        settings_.emplace_back("SDL_AUDIODRIVER", "dummy");
        settings_.emplace_back("SDL_RENDER_DRIVER", "software");
        std::string error;
        sdl_ = host::SdlHost::open(name, {}, &error);
        ASSERT_TRUE(sdl_) << error;
        pc_->attach_host(sdl_.get());
        write_sample_text(pc_.machine());
        ASSERT_TRUE(shows(pc_->render(), WindowSize{720, 400}));
        auto id = window_id(display(), name, pump());
        ASSERT_TRUE(id);
        id_ = *id;
        if (!managed()) {
            ASSERT_TRUE(xdotool(display(), {"windowmove", id_, "0", "0"}));
        }
    }
    void TearDown() override {
        pc_->attach_host(nullptr);
        sdl_.reset();
        if (window_manager_) window_manager_->signal(SIGTERM);
    }

    // Openbox, answering once the desktop is there.
    void start_window_manager() {
        if (!fs::exists("/usr/bin/openbox")) GTEST_SKIP() << "openbox is not installed";
        window_manager_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                                  std::vector<std::string>{"DISPLAY=" + display()},
                                                  dir_.path() / "wm-out.txt", dir_.path() / "wm-err.txt");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!xdotool(display(), {"get_desktop"}) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(xdotool(display(), {"get_desktop"})) << dir_.read("wm-err.txt");
    }

    std::function<void()> pump() {
        return [this] { sdl_->wait_for_input(pc_.machine(), std::chrono::milliseconds(20)); };
    }
    ::testing::AssertionResult shows(const machine::RgbImage& expected, WindowSize size) {
        return window_shows(display(), name, expected, dir_, pump(), size);
    }
    // Keys typed on the X server, into the window under the pointer.
    bool type_on_window(const std::string& keys) {
        return xdotool(display(), {"mousemove", "--window", id_, "10", "10", "key", keys}).has_value();
    }

    static constexpr const char* name = "pixmate-window";
    std::list<EnvironmentSetting> settings_;
    TestMachine pc_;
    [[maybe_unused]] LibraryLeaksUnchecked unchecked_;
    std::unique_ptr<host::SdlHost> sdl_;
    std::string id_;
    std::unique_ptr<Child> window_manager_;
};

// Full screen is the window manager's to give.
class SdlManagedWindowInXvfb : public SdlWindowInXvfb {
protected:
    bool managed() const override { return true; }
};

TEST_F(SdlWindowInXvfb, TheUsersSizeStaysAcrossPicturesAndModesWithThePictureCentred) {
    ASSERT_TRUE(xdotool(display(), {"windowsize", id_, "1000", "700"}));
    EXPECT_TRUE(shows(pc_->render(), WindowSize{1000, 700}));
    // Mode 13h (shown at 640 x 400) goes in centred, not in a window of the
    // mode's own size.
    draw_banded_picture(pc_.machine());
    EXPECT_TRUE(shows(pc_->render(), WindowSize{1000, 700}));
    set_video_mode(pc_.machine(), 0x03);
    write_sample_text(pc_.machine());
    EXPECT_TRUE(shows(pc_->render(), WindowSize{1000, 700}));
}

TEST_F(SdlWindowInXvfb, BeforeAnyResizeTheWindowFollowsTheMode) {
    draw_banded_picture(pc_.machine());
    EXPECT_TRUE(shows(pc_->render(), WindowSize{640, 400}));
    set_video_mode(pc_.machine(), 0x03);
    write_sample_text(pc_.machine());
    EXPECT_TRUE(shows(pc_->render(), WindowSize{720, 400}));
}

TEST_F(SdlManagedWindowInXvfb, F11AndAltEnterTakeTheFullScreenAndGiveItBack) {
    for (const char* keys : {"F11", "alt+Return"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(type_on_window(keys));
        EXPECT_TRUE(shows(pc_->render(), WindowSize{1024, 768}));
        ASSERT_TRUE(type_on_window(keys));
        EXPECT_TRUE(shows(pc_->render(), WindowSize{720, 400}));
    }
    // The window's keys are its own.
    EXPECT_TRUE(pc_->keyboard.empty());
}

// A picture of another size shown while the screen was full: the window
// given back fits that picture, not the one the full screen was taken over.
TEST_F(SdlManagedWindowInXvfb, LeavingTheFullScreenFitsThePictureShownNow) {
    ASSERT_TRUE(type_on_window("F11"));
    ASSERT_TRUE(shows(pc_->render(), WindowSize{1024, 768}));
    draw_banded_picture(pc_.machine());
    ASSERT_TRUE(shows(pc_->render(), WindowSize{1024, 768}));
    ASSERT_TRUE(type_on_window("F11"));
    EXPECT_TRUE(shows(pc_->render(), WindowSize{640, 400}));
}

// pixmate's browser in the window, with three pictures listed: clicks pick a
// row, mark it, and act as the key whose label they fall on; without a sound
// device the window says so in one line and ALSA says nothing.
TEST_F(SdlInXvfb, ClicksActInPixmatesBrowserAndNoSoundIsOneLine) {
    if (!xdotool_installed()) GTEST_SKIP() << "xdotool is not installed";
    const auto has_dbfread = run_program({"/usr/bin/python3", "-c", "import dbfread"});
    if (has_dbfread.status != 0) GTEST_SKIP() << "python3-dbfread is not installed";
    for (const char* file : {"PICS/ALPHA.GIF", "PICS/BRAVO.GIF", "PICS/CHARLIE.GIF"}) dir_.write(file, "x");
    // Until the MARKED column of the run's file table (in its home) reads so,
    // one character a row.
    auto marks_become = [&](const std::string& wanted) {
        std::string marks;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            auto read = run_program({"/usr/bin/python3", "-c",
                                     "import glob, sys, dbfread\n"
                                     "name = glob.glob(sys.argv[1] + '/**/DATABASE.DBF', recursive=True)[0]\n"
                                     "t = dbfread.DBF(name, encoding='cp437', char_decode_errors='replace')\n"
                                     "print(''.join((r['MARKED'] or ' ')[:1] for r in t))",
                                     (dir_.path() / "home").string()});
            marks = read.out.substr(0, read.out.find('\n'));
            if (read.status == 0 && marks == wanted) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ::testing::AssertionFailure() << "marks \"" << marks << "\", not \"" << wanted << "\"";
    };
    dir_.write("asound.conf", "");
    Child pixmate({testing_support::pixmate_binary(), "--backend", "sdl", (dir_.path() / "PICS").string()},
                  {"DISPLAY=" + display(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=alsa",
                   "ALSA_CONFIG_PATH=" + (dir_.path() / "asound.conf").string(), "SDL_RENDER_DRIVER=software",
                   "PIXMATE_HOME=" + (dir_.path() / "home").string(), child_leaks_unchecked.first + "=" + child_leaks_unchecked.second},
                  dir_.path() / "out.txt", dir_.path() / "err.txt");
    ASSERT_TRUE(pixmate.started());
    auto id = window_id(display(), "PIX-MATE II PLUS");
    ASSERT_TRUE(id);
    ASSERT_TRUE(xdotool(display(), {"windowmove", *id, "0", "0"}));
    ASSERT_TRUE(marks_become("   "));
    ASSERT_TRUE(window_settles(display(), "PIX-MATE II PLUS", dir_)) << dir_.read("err.txt");
    // The centre of a text cell of the 720 x 400 window.
    auto click = [&](int row, int column) {
        return xdotool(display(), {"mousemove", "--window", *id, std::to_string(column * 9 + 4),
                                   std::to_string(row * 16 + 8), "click", "1"})
            .has_value();
    };
    // The third row (screen row 6) is picked (the highlight moves), then
    // clicked again: Enter marks it.
    const auto before = capture_window(display(), "PIX-MATE II PLUS", dir_);
    ASSERT_TRUE(before);
    ASSERT_TRUE(click(6, 5));
    ASSERT_TRUE(testing_support::eventually([&] {
        auto now = capture_window(display(), "PIX-MATE II PLUS", dir_);
        return now && differing_pixels(*now, *before) != 0;
    }));
    ASSERT_TRUE(click(6, 5));
    EXPECT_TRUE(marks_become("  *"));
    // "Unmark All" (F4) on the key bar, then "Mark All" (F3) by its key name.
    ASSERT_TRUE(click(22, 36));
    EXPECT_TRUE(marks_become("   "));
    ASSERT_TRUE(click(22, 18));
    EXPECT_TRUE(marks_become("***"));

    pixmate.signal(SIGTERM);
    EXPECT_EQ(pixmate.wait(std::chrono::seconds(10)), std::optional<int>(0)) << dir_.read("err.txt");
    const std::string err = dir_.read("err.txt");
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(err.rfind("pixmate: no sound (", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
