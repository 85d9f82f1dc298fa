// The program's home: its own files live there, never in a picture folder;
// it starts on the folder or the pictures it is given; two runs sharing a
// home keep their own file lists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frontend/main_procedure.h"
#include "frontend/startup_tables.h"
#include "frontend/toolkit/table.h"
#include "tests/frontend/frontend_harness_test.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;

std::string pixmate_binary() { return (fs::path(PIXMATE_QV_BINARY).parent_path() / "pixmate").string(); }

// Every file and folder beneath `folder`, with its bytes: equal listings mean
// nothing was written, made, renamed or removed there.
std::map<std::string, std::string> listing_of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_directory() ? "<folder>" : testing_support::read_file(entry.path());
    }
    return files;
}

// A real picture, so that it can be shown and printed.
void draw_picture(const fs::path& file, const char* colour) {
    const RunResult drawn = run_program({"/usr/bin/convert", "-size", "16x12", std::string("xc:") + colour, file.string()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
}

// pixmate headless with HOME = `home` and no XDG folder set; the text screen
// when the keys ran out goes to the result's `out`.
RunResult pixmate(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& home,
                  std::map<std::string, std::string> env = {}) {
    const fs::path dump = home / "screen.txt";
    std::vector<std::string> argv{pixmate_binary(), "--backend", "headless", "--text-dump", dump.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace("HOME", home.string());
    env.emplace("PIXMATE_DRIVES", "");
    RunResult result = run_program(argv, env, cwd);
    result.out = testing_support::read_file(dump);
    fs::remove(dump);
    return result;
}

std::vector<std::string> run_folders_in(const fs::path& state) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(state, ec))
        if (entry.path().filename().string().starts_with("run_")) found.push_back(entry.path().filename());
    return found;
}

bool mode_is_private(const fs::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && (info.st_mode & 0777) == 0700;
}

TEST(ProgramHome, PictureFolderStaysAsItWasAndThePreferencesComeBack) {
    ScratchDir home;
    ScratchDir pictures;
    ScratchDir elsewhere;
    draw_picture(pictures.path() / "ONE.GIF", "red");
    pictures.write("TWO.PCX", "no picture");
    pictures.write("sub folder/notes.txt", "notes");
    const auto before = listing_of(pictures.path());

    // The blank answer, the DeskJet 550C chosen, then ONE marked and printed.
    const RunResult first = pixmate({"--keys", "ENTER SPACE F2 ENTER DOWN DOWN DOWN DOWN DOWN ENTER ENTER ESC ENTER F8"},
                                    pictures.path(), home.path());
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(listing_of(pictures.path()), before);

    const fs::path config = home.path() / ".config/pixmate";
    const fs::path state = home.path() / ".local/state/pixmate";
    const fs::path data = home.path() / ".local/share/pixmate";
    EXPECT_TRUE(fs::exists(config / "SYSTEM.DBF"));
    EXPECT_FALSE(testing_support::read_file(data / "PRN.OUT").empty()) << "the print went to the data folder";
    EXPECT_EQ(run_folders_in(state), std::vector<std::string>{}) << "the run's file list went with it";
    for (const fs::path& folder : {config, state, data}) EXPECT_TRUE(mode_is_private(folder)) << folder;

    // The next run, on the folder by name from elsewhere: no prompt, the saved printer.
    const RunResult second = pixmate({pictures.str()}, elsewhere.path(), home.path());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("PRINTER TYPE - DESKJET 550C"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("│ONE          │ GIF │"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("DRIVE\\DIRECTORY - C:\\ "), std::string::npos) << second.out;
    EXPECT_EQ(listing_of(pictures.path()), before);
}

TEST(ProgramHome, FollowsPixmateHomeAndTheXdgFolders) {
    const struct {
        const char* what;
        std::map<std::string, std::string> env;  // "@" stands for the scratch folder
        const char* preferences;                 // SYSTEM.DBF's folder beneath it
        const char* output;                      // PRN.OUT's
    } cases[] = {
        {"XDG folders", {{"XDG_CONFIG_HOME", "@/cfg"}, {"XDG_DATA_HOME", "@/data"}}, "cfg/pixmate", "data/pixmate"},
        {"relative XDG folders are passed over", {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "data"}},
         ".config/pixmate", ".local/share/pixmate"},
        {"PIXMATE_HOME before all", {{"PIXMATE_HOME", "@/own"}, {"XDG_CONFIG_HOME", "@/cfg"}}, "own", "own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir root;
        ScratchDir pictures;
        draw_picture(pictures.path() / "ONE.GIF", "blue");
        std::map<std::string, std::string> env;
        for (auto [name, value] : c.env) {
            if (value.starts_with('@')) value = root.str() + value.substr(1);
            env[name] = value;
        }
        const RunResult run = pixmate({"--keys", "ENTER F8", pictures.str()}, root.path(), root.path(), env);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::exists(root.path() / c.preferences / "SYSTEM.DBF"));
        EXPECT_FALSE(testing_support::read_file(root.path() / c.output / "PRN.OUT").empty());
        EXPECT_EQ(listing_of(pictures.path()).size(), 1u);
    }
}

TEST(StartArguments, FolderOrFilesOpenAtOnce) {
    ScratchDir home;
    ScratchDir pictures;
    for (const char* name : {"ONE.GIF", "THREE.GIF", "TWO.GIF"}) draw_picture(pictures.path() / name, "green");
    const struct {
        const char* what;
        std::vector<std::string> args;
        fs::path cwd;
    } cases[] = {
        {"a folder", {pictures.str()}, home.path()},
        {"two files, by relative names", {"TWO.GIF", "./ONE.GIF"}, pictures.path()},
        {"a file, from elsewhere", {pictures.str() + "/THREE.GIF"}, home.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No keys: the text screen of the first wait for one, the browser's.
        const RunResult run = pixmate(c.args, c.cwd, home.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("ENTER IN FULL DRIVE"), std::string::npos) << "no folder prompt\n" << run.out;
        EXPECT_NE(run.out.find("DRIVE\\DIRECTORY - C:\\ "), std::string::npos) << run.out;
        for (const char* row : {"│ONE          │ GIF │        │", "│THREE        │ GIF │        │",
                                "│TWO          │ GIF │        │"})
            EXPECT_NE(run.out.find(row), std::string::npos) << row << " listed, unmarked\n" << run.out;
    }
}

TEST(StartArguments, WhatCannotBeOpenedIsSaid) {
    ScratchDir home;
    ScratchDir first;
    ScratchDir second;
    first.write("A.GIF", "x");
    second.write("B.GIF", "x");
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {"a missing file", {first.str() + "/NONE.GIF"}, 2, "NONE.GIF: no such file or folder"},
        {"a folder among files", {first.str() + "/A.GIF", second.str()}, 2, "no picture file (one FOLDER, or FILEs)"},
        {"files of two folders", {first.str() + "/A.GIF", second.str() + "/B.GIF"}, 0,
         "B.GIF is left out: not in " + fs::canonical(first.path()).string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = pixmate(c.args, home.path(), home.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// The front end itself, its engine calls recorded: the named pictures are
// shown at once, without the logo, then the browser has no marks.
TEST(StartArguments, NamedPicturesAreShownFirstInTheFoldersOrder) {
    const struct {
        const char* what;
        frontend::StartRequest start;
        std::vector<std::string> shown;  // the pictures viewed, in order
        bool logo;
    } cases[] = {
        {"a folder", {true, {}}, {}, true},
        {"two of three files", {true, {"TWO.GIF", "ONE.GIF"}}, {"/NC:\\ONE.GIF", "/NC:\\TWO.GIF"}, false},
        {"a file that is no longer there", {true, {"GONE.GIF"}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEnd app;
        app.add_files("", {"ONE.GIF", "THREE.GIF", "TWO.GIF"});
        std::vector<std::string> views;
        bool logo = false;
        frontend::EngineCalls engine;
        engine.QV_ANY = [&](std::string_view command) {
            if (command.starts_with("/NPIXMATE.GIF")) logo = true;
            if (command.starts_with("/NC:\\")) views.push_back(std::string(command.substr(0, command.find(' '))));
            return std::string("13");
        };
        engine.QV_ANYID = [](std::string_view) { return std::string("00 GIF 0016 0012 08 001 "); };
        const auto& screens = app.run_with_keys("|", [&] { frontend::main_procedure(engine, c.start); });
        ASSERT_EQ(screens.size(), 1u);
        const Screen& browser = screens[0];
        SCOPED_TRACE(browser.dump());
        EXPECT_EQ(browser.at(0, 32, 18), " PIX-MATE II PLUS ") << "no folder prompt";
        EXPECT_EQ(browser.at(12, 43, 21), "DRIVE\\DIRECTORY - C:\\");
        for (int row = 4; row <= 6; ++row) EXPECT_EQ(browser.at(row, 24, 1), " ") << "row " << row << " unmarked";
        // Each picture is identified, then viewed: the views are the ones that name it first.
        std::vector<std::string> once;
        for (const std::string& view : views)
            if (std::find(once.begin(), once.end(), view) == once.end()) once.push_back(view);
        EXPECT_EQ(once, c.shown);
        EXPECT_EQ(logo, c.logo);
    }
}

// With a viewing time of 0 each named picture waits for a key, as F10 does.
TEST(StartArguments, NamedPicturesWaitForAKeyWithoutAViewingTime) {
    FrontEnd app;
    app.add_files("", {"ONE.GIF", "TWO.GIF"});
    app.run_with_keys("", [&] {
        frontend::prepare_tables();
        frontend::toolkit::open_table(app.home().str() + "/SYSTEM");
        frontend::toolkit::table().go_to(1);
        frontend::toolkit::table().replace("TESTIME1", 0.0);
        frontend::toolkit::close_table();
    });
    std::vector<std::string> views;
    frontend::EngineCalls engine;
    engine.QV_ANY = [&](std::string_view command) {
        if (command.starts_with("/NC:\\")) views.push_back(std::string(command.substr(0, command.find(' '))));
        return std::string("00000000");
    };
    engine.QV_ANYID = [](std::string_view) { return std::string("00 GIF 0016 0012 08 001 "); };
    std::vector<std::vector<std::string>> seen;
    app.on_mark = [&](std::size_t) { seen.push_back(views); };
    const frontend::StartRequest start{true, {"ONE.GIF", "TWO.GIF"}};
    const auto& screens = app.run_with_keys("| ESC | ESC |", [&] { frontend::main_procedure(engine, start); });
    ASSERT_EQ(screens.size(), 3u);
    using Views = std::vector<std::string>;
    EXPECT_EQ(seen[0], (Views{"/NC:\\ONE.GIF"}));
    EXPECT_EQ(seen[1], (Views{"/NC:\\ONE.GIF", "/NC:\\TWO.GIF"}));
    EXPECT_EQ(screens[2].at(0, 32, 18), " PIX-MATE II PLUS ") << screens[2].dump();
}

// A run folder whose process has ended goes at the next start; those of
// runs still going, and anything that is no run folder, stay.
TEST(RunFolders, ADeadRunsListGoesAtTheNextStart) {
    const std::string live = "run_" + std::to_string(::getppid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {{"run_99999999", true}, {live, false}, {"run_12x", false}, {"runs", false}};
    FrontEnd app;
    const std::string own_run = app.home().str() + "/run_" + std::to_string(::getpid());
    app.machine().dos.set_own_file_places({app.home().str(), own_run, ""});
    app.add_files("", {"A.GIF"});
    for (const auto& c : cases) app.home().write(c.name + "/DATABASE.DBF", "a list");
    app.home().write("run_" + std::to_string(::getpid()) + "/MARKED.NTX", "an earlier run of this number");
    std::vector<std::string> during;
    app.on_mark = [&](std::size_t) { during = run_folders_in(app.home().path()); };
    app.run("ENTER |");
    for (const auto& c : cases) EXPECT_EQ(fs::exists(app.home().path() / c.name), !c.removed) << c.name;
    EXPECT_NE(std::find(during.begin(), during.end(), fs::path(own_run).filename()), during.end());
    EXPECT_FALSE(fs::exists(own_run)) << "this run's own list goes with it";
    EXPECT_TRUE(fs::exists(app.home().path() / "SYSTEM.DBF"));
}

// A place for the file list that is no run folder (a home given as it is)
// is used as it is: nothing beside it is taken for a dead run's.
TEST(RunFolders, APlaceThatIsNoRunFolderLeavesItsNeighboursAlone) {
    ScratchDir parent;
    parent.write("run_99999999/DATABASE.DBF", "someone else's");
    FrontEnd app;
    const std::string place = parent.str() + "/lists";
    app.machine().dos.set_own_file_places({app.home().str(), place, ""});
    app.add_files("", {"A.GIF"});
    app.run("ENTER |");
    EXPECT_TRUE(fs::exists(parent.path() / "run_99999999/DATABASE.DBF"));
    EXPECT_TRUE(fs::exists(place + "/DATABASE.DBF")) << "kept: not this run's own folder";
}

// Two pixmate at once on one home, each in a tmux of its own: marks, deletes
// and redraws in one never reach the other's list or folder.
TEST(TwoRuns, EachKeepsItsOwnList) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    ScratchDir home;
    ScratchDir first_pictures;
    ScratchDir second_pictures;
    for (const char* name : {"APPLE.GIF", "BANANA.GIF"}) first_pictures.write(name, "x");
    for (const char* name : {"XRAY.GIF", "YAK.GIF", "ZEBRA.GIF"}) second_pictures.write(name, "x");
    const auto second_before = listing_of(second_pictures.path());
    testing_support::TmuxSession first;
    testing_support::TmuxSession second;
    auto start = [&](const testing_support::TmuxSession& tmux, const ScratchDir& pictures) {
        const std::string command = "env HOME=" + home.str() + " PIXMATE_DRIVES= TERM=tmux-256color LANG=C.UTF-8 " +
                                    pixmate_binary() + " --backend term " + pictures.str() + "; sleep 60";
        ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);
        ASSERT_TRUE(tmux.shows(" PIX-MATE II PLUS ")) << tmux.screen();
    };
    start(first, first_pictures);
    start(second, second_pictures);
    ASSERT_TRUE(first.shows("│APPLE        │ GIF │")) << first.screen();
    ASSERT_TRUE(second.shows("│ZEBRA        │ GIF │")) << second.screen();

    // Each marks: the first its first row, the second all of its.
    first.keys({"Enter"});
    ASSERT_TRUE(first.shows("│APPLE        │ GIF │ *")) << first.screen();
    second.keys({"F3"});
    ASSERT_TRUE(second.shows("│XRAY         │ GIF │ *")) << second.screen();

    // An action reads each one's list again: its own, its marks kept.
    for (const testing_support::TmuxSession* tmux : {&first, &second}) {
        tmux->keys({"F2"});
        ASSERT_TRUE(tmux->shows(" RETURN ")) << tmux->screen();
        tmux->keys({"Escape"});
        ASSERT_TRUE(eventually([&] { return tmux->screen().find(" RETURN ") == std::string::npos; }));
    }
    EXPECT_TRUE(first.shows("│APPLE        │ GIF │ *")) << first.screen();
    EXPECT_TRUE(first.shows("│BANANA       │ GIF │        │")) << first.screen();
    EXPECT_EQ(first.screen().find("XRAY"), std::string::npos) << first.screen();
    for (const char* row : {"│XRAY         │ GIF │ *", "│YAK          │ GIF │ *", "│ZEBRA        │ GIF │ *"})
        EXPECT_TRUE(second.shows(row)) << row << "\n" << second.screen();
    EXPECT_EQ(second.screen().find("APPLE"), std::string::npos) << second.screen();

    // Ctrl+F5 in each deletes its own current row's file, from its own folder.
    first.keys({"C-F5"});
    ASSERT_TRUE(first.shows("DELETING FILE - C:\\APPLE.GIF")) << first.screen();
    second.keys({"Down", "C-F5"});
    ASSERT_TRUE(second.shows("DELETING FILE - C:\\YAK.GIF")) << second.screen();
    EXPECT_TRUE(eventually([&] { return !fs::exists(second_pictures.path() / "YAK.GIF"); }));
    EXPECT_TRUE(first.shows("│BANANA       │ GIF │        │")) << first.screen();
    EXPECT_TRUE(fs::exists(first_pictures.path() / "BANANA.GIF"));

    first.keys({"Escape"});
    second.keys({"Escape"});
    EXPECT_TRUE(eventually([&] { return run_folders_in(home.path() / ".local/state/pixmate").empty(); }));
    auto second_after = listing_of(second_pictures.path());
    second_after.emplace("YAK.GIF", "x");
    EXPECT_EQ(second_after, second_before) << "only YAK.GIF went";
}

}  // namespace
}  // namespace frontend_test
