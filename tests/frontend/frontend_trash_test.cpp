// Ctrl+F5 moves the file to the desktop's trash, from where a file manager
// can put it back; without a trash it deletes the file as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/frontend/frontend_harness_test.h"
#include "tests/support/trash_info.h"

namespace frontend_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// Blank prompt (C:\), then the browser; the second row is deleted.
constexpr const char* delete_second_row = "ENTER DOWN CTRL+F5 |";

// Follows one deletion from the key press to the trash: the row leaves the screen, the file leaves
// its folder, and its content and recorded path turn up under XDG_DATA_HOME.
TEST(DeleteToTrash, CtrlF5PutsTheFileInTheTrashUnderItsHostName) {
    ScratchDir data;
    FrontEnd app({{"XDG_DATA_HOME", data.str()}});
    app.add_files("", {"APPLE.GIF", "holiday photo.gif"});  // the second listed as HOLIDA~1.GIF
    const auto& screens = app.run(delete_second_row);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].at(5, 3, 8), "        ") << screens[0].dump();

    // Only the folder can be resolved, because canonical needs an existing path and the file is
    // already gone; the recorded path is expected without symbolic links.
    const fs::path original = fs::canonical(app.dir().path()) / "holiday photo.gif";
    EXPECT_FALSE(fs::exists(original));
    EXPECT_TRUE(fs::exists(app.dir().path() / "APPLE.GIF"));
    const fs::path trash = data.path() / "Trash";
    EXPECT_EQ(testing_support::read_file(trash / "files/holiday photo.gif"), "x");
    auto entries = testing_support::trash_entries(trash);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries["holiday photo.gif"].path, original.string());
    // Each listing may yield nothing and is then skipped; the checks above on the trash folder
    // itself hold either way.
    for (auto listed : {testing_support::trash_list(data.path()), testing_support::gio_trash_list(data.path())}) {
        if (listed) {
            EXPECT_NE(listed->find(original.string()), std::string::npos) << *listed;
        }
    }
}

TEST(DeleteToTrash, WithoutATrashCtrlF5DeletesTheFile) {
    ScratchDir data;
    // A regular file used as the data folder: no Trash folder can be created beneath it.
    data.write("a file", "");
    fs::create_directory(data.path() / "read-only");
    // Read and search without write, so an ordinary user cannot create an entry inside.
    fs::permissions(data.path() / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        const char* what;
        testing_support::Settings settings;
        bool root_writes_anyway;
    } cases[] = {
        {"PIXMATE_TRASH=off", {{"XDG_DATA_HOME", data.str()}, {"PIXMATE_TRASH", "off"}}, false},
        {"a trash that cannot be made", {{"XDG_DATA_HOME", (data.path() / "a file").string()}}, false},
        {"a read-only data folder", {{"XDG_DATA_HOME", (data.path() / "read-only").string()}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Root is not held back by permission bits, so a trash could be made there and the
        // fallback would go untested.
        if (c.root_writes_anyway && ::geteuid() == 0) continue;
        FrontEnd app(c.settings);
        app.add_files("", {"APPLE.GIF", "BANANA.PCX"});
        const auto& screens = app.run(delete_second_row);
        ASSERT_EQ(screens.size(), 1u);
        EXPECT_EQ(screens[0].at(5, 3, 8), "        ") << screens[0].dump();
        EXPECT_FALSE(fs::exists(app.dir().path() / "BANANA.PCX"));
        EXPECT_TRUE(fs::exists(app.dir().path() / "APPLE.GIF"));
        // The off case would leave its trash in the first place, the read-only case in the second.
        for (const char* home : {"Trash", "read-only/Trash"})
            EXPECT_FALSE(fs::exists(data.path() / home)) << home;
    }
    fs::permissions(data.path() / "read-only", fs::perms::owner_all);
}

}  // namespace
}  // namespace frontend_test
