// A row acts on the file it was listed for: files that come or go in the
// folder while the program runs (a phone sync, another program) move no
// other row onto another file, and a row whose file has gone says so and
// does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/toolkit/table.h"
#include "machine/dos/names.h"
#include "machine/machine.h"
#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;
namespace tk = frontend::toolkit;

const std::vector<std::string> holiday = {"holiday photo 1.gif", "holiday photo 2.gif", "holiday photo 3.gif",
                                          "holiday photo 4.gif"};
constexpr const char* folder = "";

std::string trim_right(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The current row of the file table as the browser shows it ("HOL~0VW5.GIF").
std::string current_row() {
    const tk::Table& table = tk::table();
    if (table.at_end()) return "";
    const std::string extension = trim_right(table.text("EXT"));
    return trim_right(table.text("FILES")) + (extension.empty() ? "" : "." + extension);
}

// The host file each DOS name stood for when the folder held `hosts`.
std::map<std::string, std::string> listed_for(const std::vector<std::string>& hosts) {
    const std::vector<std::string> dos = machine::dos::dos_names_for(hosts);
    std::map<std::string, std::string> rows;
    for (std::size_t i = 0; i < hosts.size(); ++i) rows[dos[i]] = hosts[i];
    return rows;
}

TEST(RowFiles, CtrlF5DeletesTheFileEachRowWasListedFor) {
    const std::map<std::string, std::string> listed = listed_for(holiday);
    // Files arriving before the delete that follows the screen of that number.
    const struct {
        const char* what;
        std::map<std::size_t, std::vector<std::string>> arrivals;
    } cases[] = {
        {"one after another", {}},
        {"a file arrives between two deletes", {{1, {"holiday photo 0.gif"}}}},
        {"files arrive at every turn", {{0, {"aaa.gif"}}, {1, {"holiday photo 10.gif"}}, {2, {"HOLIDA~1.GIF"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEnd run;
        run.add_files(folder, holiday);
        std::vector<std::string> rows;
        std::vector<std::set<std::string>> files;
        std::set<std::string> arrived;
        run.on_mark = [&](std::size_t screen) {
            rows.push_back(current_row());
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(run.dir().path() / folder))
                names.insert(entry.path().filename().string());
            files.push_back(names);
            if (auto found = c.arrivals.find(screen); found != c.arrivals.end()) {
                run.add_files(folder, found->second);
                arrived.insert(found->second.begin(), found->second.end());
            }
        };
        run.run("ENTER | CTRL+F5 | CTRL+F5 | CTRL+F5 | CTRL+F5 |");
        ASSERT_EQ(files.size(), 5u);
        for (std::size_t turn = 0; turn < 4; ++turn) {
            SCOPED_TRACE("delete " + std::to_string(turn + 1) + " on " + rows[turn]);
            ASSERT_EQ(listed.count(rows[turn]), 1u);
            const std::string wanted = listed.at(rows[turn]);
            EXPECT_TRUE(files[turn].count(wanted));
            EXPECT_FALSE(files[turn + 1].count(wanted));
            // Nothing else went: the others, and whatever arrived, are there.
            std::set<std::string> kept = files[turn];
            kept.erase(wanted);
            for (const std::string& name : kept) EXPECT_TRUE(files[turn + 1].count(name)) << name;
        }
        EXPECT_EQ(files.back(), arrived);
    }
}

// An engine that answers like the real one and keeps, for every command that
// names a file of the folder, the DOS name sent and the host file it opens.
struct Opened {
    std::string entry;
    std::string dos_name;
    std::string host_name;  // empty: no such file
};

frontend::EngineCalls recording_engine(std::vector<Opened>& opened) {
    // False for a command that names no file of the folder (the logo, a print of the screen).
    auto record = [&opened](const char* entry, std::string_view command) {
        std::string name(command.substr(2, command.find(" /") - 2));  // after "/N"
        if (name.rfind("C:\\", 0) != 0 || name.back() == '\\') return false;
        auto resolved = machine::dos::resolve(machine::pc().dos.drives(), name, nullptr);
        const bool found = resolved && resolved->exists;
        opened.push_back({entry, name.substr(name.rfind('\\') + 1),
                          found ? fs::path(resolved->host_path).filename().string() : ""});
        return true;
    };
    frontend::EngineCalls calls;
    calls.QV_ANY = [record](std::string_view c) -> engine::EntryResult {
        // No logo: the browser comes without a key to wait on it.
        return std::string(record("QV_ANY", c) ? "00000000" : "13");
    };
    calls.QV_PRANY = [record](std::string_view c) -> engine::EntryResult {
        record("QV_PRANY", c);
        return std::string("00");
    };
    calls.QV_ANYID = [record](std::string_view c) -> engine::EntryResult {
        record("QV_ANYID", c);
        return std::string("13");
    };
    calls.QV_TEXT = [](std::string_view) -> engine::EntryResult { return std::string("00"); };
    calls.QV_CARD = [](std::string_view) -> engine::EntryResult { return std::string("006 01024"); };
    return calls;
}

TEST(RowFiles, ViewAndPrintOpenTheFileEachRowWasListedFor) {
    // With every row marked, files arrive that sort before all the rows, and
    // the file of the first row goes: that row says so and keeps its mark,
    // every other row opens its own file.
    const std::string gone = "aaaa bbbb.gif";
    std::vector<std::string> listed_files = holiday;
    listed_files.push_back(gone);
    const std::map<std::string, std::string> rows = listed_for(listed_files);
    const std::string gone_row = rows.begin()->first;
    ASSERT_EQ(rows.begin()->second, gone);
    for (const char* key : {"F10", "F8", "CTRL+F8"}) {
        SCOPED_TRACE(key);
        FrontEnd run;
        run.add_files(folder, listed_files);
        run.on_mark = [&](std::size_t screen) {
            if (screen != 0) return;
            run.add_files(folder, {"holiday photo 0.gif", "a b.gif"});
            fs::remove(run.dir().path() / folder / gone);
        };
        std::vector<Opened> opened;
        const auto& screens = run.run(std::string("ENTER F3 | ") + key + " | SPACE |", recording_engine(opened));
        ASSERT_EQ(screens.size(), 3u);
        EXPECT_EQ(screens[1].at(12, 26, 17 + gone_row.size()), "FILE NOT FOUND - " + gone_row) << screens[1].dump();
        EXPECT_EQ(screens[2].ch(4, 24), '*') << screens[2].dump();
        std::multiset<std::string> viewed;
        for (const Opened& o : opened) {
            SCOPED_TRACE(o.entry + " " + o.dos_name);
            ASSERT_EQ(rows.count(o.dos_name), 1u);
            EXPECT_NE(o.dos_name, gone_row);
            EXPECT_EQ(o.host_name, rows.at(o.dos_name));
            if (o.entry == "QV_ANY") viewed.insert(o.host_name);
        }
        // Every holiday photo once, whatever arrived meanwhile.
        EXPECT_EQ(viewed, std::multiset<std::string>(holiday.begin(), holiday.end()));
    }
}

TEST(RowFileGone, SaysSoAndTouchesNothing) {
    // The first row's file goes after the listing; for PHOTO.GIF its case
    // twin then answers to the row's name.
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::string row;      // the first row
        std::string removed;  // its host file
    } folders[] = {
        {"holiday photos", holiday, "", "holiday photo 1.gif"},
        {"a case twin takes the name", {"PHOTO.GIF", "photo.gif"}, "PHOTO.GIF", "PHOTO.GIF"},
    };
    for (const auto& f : folders) {
        const std::string row = f.row.empty() ? listed_for(f.files).begin()->first : f.row;
        for (const char* key : {"CTRL+F5", "F10", "F8", "CTRL+F8"}) {
            SCOPED_TRACE(std::string(f.what) + ", " + key);
            FrontEnd run;
            run.add_files(folder, f.files);
            run.on_mark = [&](std::size_t screen) {
                if (screen == 0) fs::remove(run.dir().path() / folder / f.removed);
            };
            std::vector<Opened> opened;
            // Only the first row is marked.
            const auto& screens =
                run.run(std::string("ENTER ENTER | ") + key + " | SPACE |", recording_engine(opened));
            ASSERT_EQ(screens.size(), 3u);
            ASSERT_EQ(screens[0].at(4, 3, row.find('.')), row.substr(0, row.find('.'))) << screens[0].dump();
            EXPECT_EQ(screens[1].at(12, 26, 17 + row.size()), "FILE NOT FOUND - " + row) << screens[1].dump();
            EXPECT_EQ(screens[1].at(10, 38, 12), " FILE ERROR ") << screens[1].dump();
            // The row stays, marked; no other file is opened or deleted.
            EXPECT_EQ(screens[2].at(4, 3, row.find('.')), row.substr(0, row.find('.'))) << screens[2].dump();
            EXPECT_EQ(screens[2].ch(4, 24), '*') << screens[2].dump();
            for (const Opened& o : opened) ADD_FAILURE() << o.entry << " opened " << o.host_name;
            for (const std::string& name : f.files)
                EXPECT_EQ(fs::exists(run.dir().path() / folder / name), name != f.removed) << name;
        }
    }
}

}  // namespace
}  // namespace frontend_test
