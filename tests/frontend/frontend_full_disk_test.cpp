// A full disk (a file size limit of 0) and a disk too small for the file
// table (a few blocks and 2,000 files): the program goes on with its tables
// in memory, says so once, and leaves every file of its own as it was, whole
// for another dBASE reader. Nothing of shapelib reaches the screen or stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/toolkit/saved_files.h"
#include "tests/frontend/file_size_limit_test.h"
#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> own_files{"SYSTEM.DBF", "DATABASE.DBF", "RGH.TXT"};
constexpr char screen_end = '\f';

// Records and the header's count of each table, as python3-dbfread reads them.
std::string dbfread_counts(const fs::path& folder) {
    const char* script =
        "import sys, dbfread\n"
        "for name in sys.argv[2:]:\n"
        "    t = dbfread.DBF(sys.argv[1] + '/' + name, load=True)\n"
        "    print(name, len(t.records), t.header.numrecords)\n";
    auto result = testing_support::run_program(
        {"/usr/bin/python3", "-c", script, folder.string(), "SYSTEM.DBF", "DATABASE.DBF"});
    return result.status == 0 ? result.out : "dbfread failed: " + result.err;
}

std::vector<std::string> scratch_files(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (frontend::toolkit::scratch_file_process(name)) found.push_back(name);
    }
    return found;
}

// The rows of each captured screen, as code page 437 text.
std::vector<std::vector<std::string>> split_screens(const std::string& out) {
    std::vector<std::vector<std::string>> screens;
    std::istringstream in(out);
    std::string screen;
    while (std::getline(in, screen, screen_end)) {
        std::vector<std::string> rows;
        for (std::size_t at = 0; at + 80 <= screen.size(); at += 80) rows.push_back(screen.substr(at, 80));
        screens.push_back(rows);
    }
    return screens;
}

bool tells_unsaved(const std::vector<std::string>& rows) {
    for (const std::string& row : rows)
        if (row.find("CANNOT BE WRITTEN") != std::string::npos) return true;
    return false;
}

// Runs the front end under the limit; the screens the "|" marks kept.
struct LimitedFrontEnd {
    LimitedRun run;
    std::vector<std::vector<std::string>> screens;
};
LimitedFrontEnd run_front_end(FrontEnd& app, rlim_t limit_bytes, const std::string& script) {
    LimitedFrontEnd result;
    result.run = run_with_file_size_limit(limit_bytes, [&](int out) {
        const auto& screens = app.run(script);
        std::string text;
        for (const Screen& screen : screens) {
            for (int row = 0; row < 25; ++row) text += screen.at(row, 0, 80);
            text += screen_end;
        }
        write_all(out, text);
    });
    result.screens = split_screens(result.run.out);
    return result;
}

struct FullDisk {
    const char* what;
    rlim_t limit_bytes;
    int extra_files;
    const char* first_row;  // FILES of the browser's first row
};

TEST(FullDisk, TablesStayWholeAndTheRunGoesOnInMemory) {
    const FullDisk cases[] = {
        {"ulimit -f 0", 0, 0, "SUNSET  "},
        {"eight blocks and 2,000 files", 8 * 512, 2000, "F1      "},
    };
    for (const FullDisk& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEnd app;
        app.add_files("", {"SUNSET.GIF"});
        app.run("ENTER");  // a run that makes the tables and the listing
        std::vector<std::string> before;
        for (const std::string& file : own_files) before.push_back(app.dir().read(file));
        const std::string counts_before = dbfread_counts(app.dir().path());
        for (int i = 1; i <= c.extra_files; ++i) app.dir().write("F" + std::to_string(i) + ".GIF", "");

        // The notice when the browser first waits, then the browser, then a mark.
        const auto [run, screens] = run_front_end(app, c.limit_bytes, "ENTER | SPACE | ENTER |");
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.said, "") << "nothing on stdout or stderr";
        ASSERT_EQ(screens.size(), 3u) << run.out;
        EXPECT_EQ(screens[0][8].substr(34, 12), " FILE TABLE ");
        EXPECT_EQ(screens[0][10].substr(13, 31), "DATABASE.DBF CANNOT BE WRITTEN.");
        EXPECT_EQ(screens[0][11].substr(13, 10), "          ") << "one table named";
        for (std::size_t i = 1; i < screens.size(); ++i) EXPECT_FALSE(tells_unsaved(screens[i])) << "told once";
        EXPECT_EQ(screens[1][4].substr(3, 8), c.first_row) << "the browser lists the folder";
        EXPECT_EQ(screens[2][4].substr(24, 1), "*") << "marks are kept in memory";

        for (std::size_t i = 0; i < own_files.size(); ++i)
            EXPECT_EQ(app.dir().read(own_files[i]), before[i]) << own_files[i] << " left as it was";
        EXPECT_EQ(dbfread_counts(app.dir().path()), counts_before);
        EXPECT_EQ(scratch_files(app.dir().path()), std::vector<std::string>{});
    }
}

// A table the disk refuses later in the run is named when the browser next
// waits: the preferences after the file table, each once.
TEST(FullDisk, PreferencesRefusedLaterAreToldOnceWhenTheBrowserWaits) {
    FrontEnd app;
    app.add_files("", {"SUNSET.GIF"});
    app.run("ENTER");
    const std::string system = app.home().read("SYSTEM.DBF");
    // Past the file table's notice, a printer chosen, then the browser twice.
    const auto [run, screens] = run_front_end(app, 0, "ENTER | SPACE F2 ENTER DOWN ENTER ESC | SPACE | DOWN |");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.said, "");
    ASSERT_EQ(screens.size(), 4u) << run.out;
    EXPECT_EQ(screens[0][10].substr(13, 31), "DATABASE.DBF CANNOT BE WRITTEN.");
    EXPECT_EQ(screens[1][8].substr(34, 13), " PREFERENCES ");
    EXPECT_EQ(screens[1][10].substr(13, 29), "SYSTEM.DBF CANNOT BE WRITTEN.");
    EXPECT_EQ(screens[1][11].substr(13, 10), "          ") << "the file table is not named again";
    EXPECT_EQ(screens[1][13].substr(13, 27), "PREFERENCES CANNOT BE SAVED");
    EXPECT_EQ(screens[2][5].substr(43, 32), "PRINTER TYPE - POSTSCRIPT - GRAY") << "the choice holds for the run";
    EXPECT_FALSE(tells_unsaved(screens[2]));
    EXPECT_FALSE(tells_unsaved(screens[3]));
    EXPECT_EQ(app.home().read("SYSTEM.DBF"), system);
}

// The program itself under `ulimit -f 0`: it is not ended by the limit, says
// nothing on its standard output or error, and its text screen shows the notice.
TEST(FullDisk, PixmateUnderAFileSizeLimitOfZero) {
    const std::string pixmate = (fs::path(PIXMATE_QV_BINARY).parent_path() / "pixmate").string();
    testing_support::ScratchDir dir;
    testing_support::ScratchDir home;
    dir.write("SUNSET.GIF", "x");
    const auto first = testing_support::run_program({pixmate, "--backend", "headless", "--keys", "ENTER"},
                                                    {{"PIXMATE_DRIVES", ""}, {"PIXMATE_HOME", home.str()}}, dir.path());
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string system = home.read("SYSTEM.DBF");

    // The text dump goes to a pipe, which no file size limit stops.
    const LimitedRun run = run_with_file_size_limit(0, [&](int out) {
        ::dup2(out, 3);
        ::setenv("PIXMATE_DRIVES", "", 1);
        ::setenv("PIXMATE_HOME", home.str().c_str(), 1);
        if (::chdir(dir.str().c_str()) != 0) ::_exit(126);
        // The notice comes at the start: the first wait, when the script runs out.
        ::execl(pixmate.c_str(), pixmate.c_str(), "--backend", "headless", "--text-dump", "/dev/fd/3",
                static_cast<char*>(nullptr));
        ::_exit(127);
    });
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.said, "");
    EXPECT_NE(run.out.find("DATABASE.DBF CANNOT BE WRITTEN."), std::string::npos) << run.out;
    EXPECT_EQ(home.read("SYSTEM.DBF"), system);
    EXPECT_EQ(scratch_files(home.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace frontend_test
