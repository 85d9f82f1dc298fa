// Host names as a person sees them in the terminal (tmux plays the terminal)
// and in the SDL window (Xvfb plays the display; the window's pixels are
// compared with the emulated text page the same keys lead to).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/frontend_harness_test.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"
#include "tests/support/x_display.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::pixmate_binary;
using testing_support::ScratchDir;

const std::string phone_name = "IMG_20240612_183455.jpg";
const std::string sixty_name = "Zebra crossing at Abbey Road in London on a wet day no 1.jpg";
const std::string deep_path = "C:\\ALBUMS\\HOLIDAYS\\SUMMER24\\BEACH\\ROLL01";

// A phone's pictures: a long camera name, a name of 60 characters, a file
// of 12 MB, a folder with a long name and one four folders deep.
void make_phone_folder(const fs::path& folder) {
    ASSERT_EQ(sixty_name.size(), 60u);
    ASSERT_EQ(deep_path.size(), 40u);
    ScratchDir unused;
    auto write = [&](const std::string& relative, const std::string& bytes) {
        fs::create_directories((folder / relative).parent_path());
        std::FILE* file = std::fopen((folder / relative).c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    };
    write(phone_name, "x");
    write(sixty_name, "xy");
    write("BIG.TIF", "");
    fs::resize_file(folder / "BIG.TIF", 12 << 20);
    write("Holiday in Rome 2024/ROMA.GIF", "x");
    write("ALBUMS/HOLIDAYS/SUMMER24/BEACH/ROLL01/SUNSET.GIF", "x");
}

// Types a path into the prompt's field a few keys at a time (the keyboard
// buffer holds 15), each time until the field's 15 cells show its end.
::testing::AssertionResult type_path(const testing_support::TmuxSession& tmux, const std::string& path) {
    constexpr std::size_t shown = 15;
    constexpr std::size_t at_once = 8;
    for (std::size_t end = 0; end < path.size();) {
        const std::size_t start = end;
        end = std::min(end + at_once, path.size());
        std::vector<std::string> keys;
        for (std::size_t i = start; i < end; ++i) keys.push_back(std::string(1, path[i]));
        tmux.keys(keys);
        // The cursor stays in the last cell: one blank follows the end.
        std::string field = path.substr(0, end).substr(end >= shown ? end - shown + 1 : 0);
        field.resize(shown, ' ');
        if (!tmux.shows("[" + field + "]")) return ::testing::AssertionFailure() << "field [" << field << "]";
    }
    return ::testing::AssertionSuccess();
}

TEST(NamesInTerminal, PanelDelColumnFolderMenuAndLongPath) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir;
    const fs::path pictures = dir.path() / "PHONE";
    make_phone_folder(pictures);
    testing_support::TmuxSession tmux;
    const std::string d = dir.str();
    const std::string command = "env PIXMATE_HOME=" + d + "/HOME TERM=tmux-256color LANG=C.UTF-8 " +
                                pixmate_binary() + " --backend term " + pictures.string() + " > " + d +
                                "/log 2>&1; echo $? > " + d + "/status.tmp; mv " + d + "/status.tmp " + d +
                                "/status; sleep 60";
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);
    // The first row, BIG.TIF: its size in the DEL column and in the panel.
    ASSERT_TRUE(tmux.shows("12582912 BYTES")) << tmux.screen();
    auto lines = tmux.screen_lines();
    ASSERT_GE(lines.size(), 21u);
    EXPECT_NE(lines[4].find("BIG"), std::string::npos) << tmux.screen();
    EXPECT_NE(lines[4].find("│   12M│"), std::string::npos) << tmux.screen();
    EXPECT_NE(lines[18].find("│BIG.TIF "), std::string::npos) << tmux.screen();

    tmux.keys({"Down"});
    ASSERT_TRUE(tmux.shows("│" + phone_name + " ")) << tmux.screen();
    EXPECT_TRUE(tmux.shows("1 BYTES")) << tmux.screen();
    tmux.keys({"Down"});
    ASSERT_TRUE(tmux.shows("│" + sixty_name.substr(0, 31) + "     │")) << tmux.screen();
    EXPECT_TRUE(tmux.shows("│" + sixty_name.substr(31) + " ")) << tmux.screen();

    // Ctrl+F6, Tab: the folders by name; the second is picked.
    tmux.keys({"C-F6"});
    ASSERT_TRUE(tmux.shows("TAB - PICK A FOLDER BY NAME")) << tmux.screen();
    tmux.keys({"Tab"});
    ASSERT_TRUE(tmux.shows(" SUB-FOLDERS OF C:\\ ")) << tmux.screen();
    EXPECT_TRUE(tmux.shows("║ ALBUMS ")) << tmux.screen();
    EXPECT_TRUE(tmux.shows("║ Holiday in Rome 2024 ")) << tmux.screen();
    tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.shows("│ROMA.GIF ")) << tmux.screen();
    EXPECT_TRUE(tmux.shows("DRIVE\\DIRECTORY - C:\\HOL~")) << tmux.screen();

    // A typed path of 40 characters.
    tmux.keys({"C-F6"});
    ASSERT_TRUE(tmux.shows("TAB - PICK A FOLDER BY NAME")) << tmux.screen();
    ASSERT_TRUE(type_path(tmux, deep_path)) << tmux.screen();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.shows("│SUNSET.GIF ")) << tmux.screen();
    EXPECT_TRUE(tmux.shows("DRIVE\\DIRECTORY - ...4\\BEACH\\ROLL01\\")) << tmux.screen();

    tmux.keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return fs::exists(dir.path() / "status"); })) << tmux.screen();
    EXPECT_EQ(dir.read("status"), "0\n") << dir.read("log");
}

// The 720 x 400 picture of a text page, as the machine renders it.
machine::RgbImage rendered(FrontEnd& app, const Screen& screen) {
    app.machine().text = screen.page;
    return app.machine().render();
}

// The pixels of the text rows `first` to `last` differing between two
// pictures of the 80 x 25 page (16 lines a row).
std::size_t differing_in_rows(const machine::RgbImage& a, const machine::RgbImage& b, int first, int last) {
    if (a.width != b.width || a.height != b.height) return std::size_t(-1);
    std::size_t count = 0;
    const int cell_height = a.height / machine::TextPage::rows;
    for (int y = first * cell_height; y < (last + 1) * cell_height && y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t at = (std::size_t(y) * a.width + x) * 3;
            count += !std::equal(a.rgb.begin() + at, a.rgb.begin() + at + 3, b.rgb.begin() + at);
        }
    return count;
}

TEST(NamesInWindow, TheWindowShowsWhatTheTextPageHolds) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xwd", "/usr/bin/xwdtopnm"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    struct Row {
        int row;
        std::string text;  // at column 43 unless `column` says
        int column = 43;
    };
    const struct {
        const char* what;
        std::string keys;  // after the folder prompt of the reference run
        std::vector<Row> rows;
        std::vector<std::pair<int, int>> compared;  // bands of text rows whose pixels must match
    } cases[] = {
        {"the 12 MB file", "", {{4, "  12M", 33}, {18, "BIG.TIF"}}, {{0, 14}, {18, 24}}},
        {"the camera's name", "DOWN", {{18, phone_name}}, {{0, 14}, {18, 24}}},
        {"sixty characters", "DOWN DOWN", {{18, sixty_name.substr(0, 31)}, {19, sixty_name.substr(31)}},
         {{0, 14}, {18, 24}}},
        {"a folder by its name", "CTRL+F6 TAB DOWN ENTER", {{4, "ROMA", 3}, {18, "ROMA.GIF"}},
         {{0, 14}, {18, 24}}},
        {"the folder menu", "CTRL+F6 TAB DOWN", {{3, " Holiday in Rome 2024", 11}}, {{0, 24}}},
        {"a typed path of 40", "CTRL+F6 " + [] {
             std::string keys;
             for (char c : deep_path) keys += std::string(c == '\\' ? "\\" : std::string(1, c)) + " ";
             return keys;
         }() + "ENTER",
         {{4, "SUNSET", 3}, {12, "DRIVE\\DIRECTORY - ...4\\BEACH\\ROLL01\\"}}, {{0, 14}, {18, 24}}},
    };
    testing_support::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "no X server could be started";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference: the same keys in the front end here, after its
        // folder prompt (Enter: drive C:).
        FrontEnd app;
        make_phone_folder(app.dir().path());
        const auto& screens = app.run("ENTER " + c.keys + " |");
        ASSERT_EQ(screens.size(), 1u);
        const Screen reference = screens[0];
        for (const Row& row : c.rows)
            ASSERT_EQ(reference.at(row.row, row.column, row.text.size()), row.text) << reference.dump();
        const machine::RgbImage expected = rendered(app, reference);

        ScratchDir run;
        testing_support::Child pixmate(
            {pixmate_binary(), "--backend", "sdl", "--keys", c.keys.empty() ? std::string("") : c.keys,
             app.dir().str()},
            {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
             "SDL_RENDER_DRIVER=software", "PIXMATE_HOME=" + run.str() + "/home",
             // The system's SDL, X and D-Bus libraries keep allocations to the end.
             "ASAN_OPTIONS=detect_leaks=0"},
            run.path() / "out.txt", run.path() / "err.txt");
        ASSERT_TRUE(pixmate.started());
        std::string last = "no window";
        const bool shown = eventually(
            [&] {
                auto shot = testing_support::capture_window(server.display(), "PIX-MATE II PLUS", run);
                if (!shot) return false;
                std::size_t differ = 0;
                for (auto [first, end] : c.compared) differ += differing_in_rows(*shot, expected, first, end);
                last = std::to_string(differ) + " pixels differ in a " + std::to_string(shot->width) + "x" +
                       std::to_string(shot->height) + " window";
                return differ == 0;
            },
            std::chrono::milliseconds(200), std::chrono::seconds(20));
        EXPECT_TRUE(shown) << last << "\n" << reference.dump() << run.read("err.txt");
        pixmate.signal(SIGTERM);
        EXPECT_EQ(pixmate.wait(std::chrono::seconds(10)), std::optional<int>(0)) << run.read("err.txt");
    }
}

}  // namespace
}  // namespace frontend_test
