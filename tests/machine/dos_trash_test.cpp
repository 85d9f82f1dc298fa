// Deleted files go to the desktop's trash, where a file manager finds them
// and can put them back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "machine/dos/files.h"
#include "machine/dos/trash.h"
#include "tests/support/test_support.h"
#include "tests/support/trash_info.h"

namespace {

namespace fs = std::filesystem;
using machine::dos::trash_beneath;
using machine::dos::TrashOutcome;
using machine::dos::TrashSettings;
using testing_support::ScratchDir;
using testing_support::trash_entries;

// The local time as an info file writes it.
std::string local_stamp(std::time_t when) {
    // localtime_r fills this caller-owned struct, so the result does not sit in a buffer shared
    // with other callers.
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    // The fields have fixed width and run from year to second, 19 characters in all. Two stamps
    // can therefore be compared as plain strings to see which is earlier.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Each test gets two scratch folders, one as the data home that holds the trash and one as the
// drive. The settings come from a lookup function instead of the process environment, so a test
// decides exactly which variables exist.
class Trash : public ::testing::Test {
protected:
    // Answers two variable names and reports every other one, HOME included, as unset. A null
    // wanted leaves PIXMATE_TRASH unset as well.
    TrashSettings settings_with(const std::string& data_home, const char* wanted = nullptr) const {
        return TrashSettings::from_settings([&](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "XDG_DATA_HOME") return data_home;
            if (std::string(name) == "PIXMATE_TRASH" && wanted) return std::string(wanted);
            return std::nullopt;
        });
    }
    fs::path trash() const { return home.path() / "Trash"; }
    // The drive folder is made canonical because the info file holds the resolved path, which
    // differs if the scratch folder is reached through a link. The relative part is appended
    // afterwards, since canonical fails on a file that has already been moved away.
    std::string drive_path(const std::string& relative) const { return (fs::canonical(drive.path()) / relative).string(); }

    ScratchDir home;   // XDG_DATA_HOME
    ScratchDir drive;  // the drive's folder, on the same file system
    // Initialized from home, so it must stay declared after it: members are built in declaration
    // order.
    TrashSettings settings = settings_with(home.str());
};

TEST_F(Trash, AFileManagerFindsTheFileAndWhereItCameFrom) {
    // Blanks, a percent sign and a non-ASCII letter are escaped in Path=.
    const std::string name = "holiday 100% caf\xC3\xA9.gif";
    drive.write("pics/" + name, "GIF89a bytes");
    // The clock is read on both sides of the call, and the recorded date has to fall between the
    // two readings.
    const std::time_t before = std::time(nullptr);
    auto result = trash_beneath(settings, drive.str(), "pics/" + name);
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(result.outcome, TrashOutcome::trashed) << std::strerror(result.host_errno);
    EXPECT_FALSE(fs::exists(drive.path() / "pics" / name));
    EXPECT_EQ(result.trashed_as, (trash() / "files" / name).string());
    EXPECT_EQ(testing_support::read_file(trash() / "files" / name), "GIF89a bytes");

    // The info file takes the whole name, extension included, and adds its own: "x.gif" becomes
    // "x.gif.trashinfo".
    const std::string info_text = testing_support::read_file(trash() / "info" / (name + ".trashinfo"));
    auto entries = trash_entries(trash());
    ASSERT_EQ(entries.size(), 1u) << info_text;
    EXPECT_EQ(entries[name].path, drive_path("pics/" + name)) << info_text;
    const std::string date = entries[name].deletion_date;
    EXPECT_TRUE(date >= local_stamp(before) && date <= local_stamp(after)) << date;
    struct stat info {};
    ASSERT_EQ(::stat((trash() / "info" / (name + ".trashinfo")).c_str(), &info), 0);
    // Only the owner may read or write the info file, as it tells where the deleted file used to
    // be.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An empty optional means there is no listing to compare with, and this check is then passed
    // over.
    if (auto listed = testing_support::trash_list(home.path())) {
        EXPECT_NE(listed->find(drive_path("pics/" + name)), std::string::npos) << *listed;
    }
}

TEST_F(Trash, FilesOfOneNameAreAllKept) {
    // The number goes before the extension and starts at 2, as in "photo.2.gif". A name without
    // extension takes it at the end, and the leading dot of ".hidden" does not count as the start
    // of one.
    const struct {
        const char* relative;
        const char* expected_name;
    } cases[] = {
        {"a/photo.gif", "photo.gif"},  {"b/photo.gif", "photo.2.gif"}, {"c/photo.gif", "photo.3.gif"},
        {"a/notes", "notes"},          {"b/notes", "notes.2"},         {"a/.hidden", ".hidden"},
        {"b/.hidden", ".hidden.2"},
    };
    // Each file contains its own relative path, so the contents show later which file ended up
    // under which name.
    for (const auto& c : cases) drive.write(c.relative, c.relative);
    // A stray file in files/ without its info file is never written over.
    drive.write("c/notes", "c/notes");
    fs::create_directories(trash() / "files");
    // The stray file takes "notes.3" in files/ only. A check that looked at info/ alone would
    // think the name free and write over it.
    std::ofstream(trash() / "files" / "notes.3") << "stray";

    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        auto result = trash_beneath(settings, drive.str(), c.relative);
        ASSERT_EQ(result.outcome, TrashOutcome::trashed);
        EXPECT_EQ(fs::path(result.trashed_as).filename(), c.expected_name);
    }
    // Comes after the loop because it needs "notes" and "notes.2" in use. With "notes.3" blocked
    // by the stray file, this one must become "notes.4".
    ASSERT_EQ(trash_beneath(settings, drive.str(), "c/notes").outcome, TrashOutcome::trashed);

    auto entries = trash_entries(trash());
    // Seven rows and c/notes make eight entries; the stray file has no info file and is not
    // counted.
    EXPECT_EQ(entries.size(), std::size(cases) + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(entries[c.expected_name].path, drive_path(c.relative));
        EXPECT_EQ(testing_support::read_file(trash() / "files" / c.expected_name), c.relative);
    }
    EXPECT_EQ(testing_support::read_file(trash() / "files" / "notes.3"), "stray");

    // A name too long to take ".trashinfo" is shortened in the trash, before a
    // whole character, and kept whole in Path=.
    const std::size_t room = 255 - std::strlen(".gif.trashinfo");
    // The room is 255 - 14 = 241 bytes. The stem is 240 letters and one two-byte character, 242 in
    // all, so a cut at 241 would split that character. The name itself, 246 bytes long, still fits
    // on the drive.
    const std::string long_name = std::string(room - 1, 'a') + "\xC3\xA9.gif";
    drive.write(long_name, "long");
    auto result = trash_beneath(settings, drive.str(), long_name);
    ASSERT_EQ(result.outcome, TrashOutcome::trashed);
    const std::string kept = fs::path(result.trashed_as).filename().string();
    EXPECT_EQ(kept, std::string(room - 1, 'a') + ".gif");
    // The trash is read again here, because entries was taken before this file was trashed.
    EXPECT_EQ(trash_entries(trash())[kept].path, drive_path(long_name));
    EXPECT_EQ(entries["notes.4"].path, drive_path("c/notes"));
    EXPECT_EQ(testing_support::read_file(trash() / "files" / "notes.4"), "c/notes");
}

TEST_F(Trash, WithoutATrashTheFileIsLeftForTheCallerToDelete) {
    ScratchDir elsewhere;
    elsewhere.write("a file", "");
    // Permission bits do not stop root, so the row with the read-only folder proves nothing for
    // that user.
    const bool root = ::geteuid() == 0;
    // Each row takes away the trash in another way: switched off, no usable home, or something in
    // the place of a needed folder. The row that removes write permission stands last, because the
    // info/ row before it still has to create files in home.
    const struct {
        const char* what;
        TrashSettings settings;
        std::function<void()> prepare;
    } cases[] = {
        {"PIXMATE_TRASH=off", settings_with(home.str(), "off"), [] {}},
        {"no home at all", TrashSettings::from_settings([](const char*) { return std::optional<std::string>(); }),
         [] {}},
        {"a relative XDG_DATA_HOME and no HOME", settings_with("relative/data"), [] {}},
        {"a HOME that does not exist", TrashSettings::from_settings([&](const char* name) {
             return std::string(name) == "HOME" ? std::optional((elsewhere.path() / "gone").string()) : std::nullopt;
         }),
         [] {}},
        {"a file where the data folder would be", settings_with((elsewhere.path() / "a file").string()), [] {}},
        {"a file where info/ would be", settings,
         [&] {
             fs::create_directories(trash() / "files");
             std::ofstream(trash() / "info") << "";
         }},
        {"a read-only data folder", settings,
         [&] { fs::permissions(home.path(), fs::perms::owner_read | fs::perms::owner_exec); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a read-only data folder" && root) continue;  // root writes there anyway
        drive.write("PHOTO.GIF", "bytes");
        c.prepare();
        auto result = trash_beneath(c.settings, drive.str(), "PHOTO.GIF");
        // The outcome no_trash is kept apart from failed: it tells the caller that the file is
        // untouched and may be deleted directly.
        EXPECT_EQ(result.outcome, TrashOutcome::no_trash);
        EXPECT_EQ(testing_support::read_file(drive.path() / "PHOTO.GIF"), "bytes");
        EXPECT_TRUE(trash_entries(trash()).empty());
    }
    // Nothing can be removed from a folder without write permission, so the rights are given back.
    // The loop uses only non-fatal checks, so a failed row does not skip this line.
    fs::permissions(home.path(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(elsewhere.path() / "gone"));  // no home is made up
}

TEST_F(Trash, NothingLeavesTheDriveAndAFailureLeavesTheFile) {
    ScratchDir outside;
    outside.write("pics/PHOTO.GIF", "outside");
    fs::create_directory_symlink(outside.path() / "pics", drive.path() / "out");
    drive.write("inside/TARGET.GIF", "target");
    fs::create_symlink("inside/TARGET.GIF", drive.path() / "LINK.GIF");

    // These rows expect failed, not no_trash, so a caller does not take a refused name for one it
    // may delete itself.
    const struct {
        const char* relative;
        TrashOutcome outcome;
    } cases[] = {
        {"out/PHOTO.GIF", TrashOutcome::failed},  // a link out of the drive is not followed
        {"MISSING.GIF", TrashOutcome::failed},
        {"inside", TrashOutcome::failed},         // a folder is no file
        {"../x", TrashOutcome::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(trash_beneath(settings, drive.str(), c.relative).outcome, c.outcome);
    }
    EXPECT_EQ(testing_support::read_file(outside.path() / "pics/PHOTO.GIF"), "outside");
    EXPECT_TRUE(fs::is_directory(drive.path() / "inside"));
    // A refused file must not leave an info file behind, which would list something the trash does
    // not hold.
    EXPECT_TRUE(trash_entries(trash()).empty());

    // A link is trashed itself; its target stays.
    ASSERT_EQ(trash_beneath(settings, drive.str(), "LINK.GIF").outcome, TrashOutcome::trashed);
    // The link text is relative, so the link points nowhere once it sits in files/. is_symlink
    // looks at the link itself, where exists would follow it and report false.
    EXPECT_TRUE(fs::is_symlink(trash() / "files/LINK.GIF"));
    EXPECT_EQ(testing_support::read_file(drive.path() / "inside/TARGET.GIF"), "target");
}

// A file on another file system than the home trash goes to the trash at the
// top of its own, whose info files name it from there.
TEST_F(Trash, AFileOnAnotherFileSystemGoesToItsTopDirectoryTrash) {
    const fs::path other_system = "/dev/shm";
    struct stat home_info {}, other_info {};
    if (::stat(home.str().c_str(), &home_info) != 0 || ::stat(other_system.c_str(), &other_info) != 0 ||
        home_info.st_dev == other_info.st_dev)
        GTEST_SKIP() << "no second file system at " << other_system;
    // mkdtemp writes the final name over the X's, so it needs a writable string, and folder can be
    // set only after the call.
    std::string pattern = (other_system / "pixmate-trash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path topdir_trash = other_system / (".Trash-" + std::to_string(::getuid()));
    // Remembered before the call, because this trash may belong to the user running the test. It
    // is removed below only if it was not there before.
    const bool had_trash = fs::exists(topdir_trash);
    // The unique folder name is part of the file name, so no entry already in that shared trash
    // can clash with it and cause a numbered name.
    const std::string name = fs::path(folder).filename().string() + "-PHOTO.GIF";
    std::ofstream(folder / name) << "bytes";

    auto result = trash_beneath(settings, folder.string(), name);
    // Everything to be checked is collected first, then the clean-up runs, and the checks come
    // last. A fatal check returns at once and would otherwise leave files behind outside the
    // scratch folders.
    std::map<std::string, testing_support::TrashInfo> entries = trash_entries(topdir_trash);
    struct stat trash_info {};
    // lstat does not follow links, so a link in the place of the trash would fail the directory
    // check below.
    const bool stated = ::lstat(topdir_trash.c_str(), &trash_info) == 0;
    const std::optional<std::string> listed = testing_support::trash_list(home.path());
    // The overloads with an error code do not throw, so a clean-up step that fails does not end
    // the test before its checks.
    std::error_code ec;
    fs::remove(topdir_trash / "files" / name, ec);
    fs::remove(topdir_trash / "info" / (name + ".trashinfo"), ec);
    if (!had_trash) fs::remove_all(topdir_trash, ec);
    fs::remove_all(folder, ec);

    ASSERT_EQ(result.outcome, TrashOutcome::trashed) << std::strerror(result.host_errno);
    EXPECT_EQ(result.trashed_as, (topdir_trash / "files" / name).string());
    // The path is relative to the top of the file system, here the folder's own name and the file,
    // where the home trash records an absolute path.
    EXPECT_EQ(entries[name].path, (folder.filename() / name).string());
    ASSERT_TRUE(stated);
    EXPECT_TRUE(S_ISDIR(trash_info.st_mode));
    // The mode is checked only for a trash made by this call; one that was already there keeps the
    // rights it had.
    if (!had_trash) {
        EXPECT_EQ(trash_info.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(trash_entries(trash()).empty());
    if (listed) {
        // The listing shows the absolute path, so the relative one from the info file has been
        // joined to its top directory again.
        EXPECT_NE(listed->find((folder / name).string()), std::string::npos) << *listed;
    }
}

}  // namespace
