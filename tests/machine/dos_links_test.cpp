// Symlinks in a drive folder: followed while they stay inside the drive,
// "path not found" when they lead out, for opening, creating, deleting and
// listing alike.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/dos/beneath.h"
#include "machine/dos/files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using machine::dos::BeneathWalk;
using machine::dos::DeviceRoutes;
using machine::dos::DosError;
using machine::dos::DosFiles;
using machine::dos::DriveMap;
using testing_support::ScratchDir;

// Content of the only file outside the drive. A write that slips out through a link changes it and
// is noticed by outside_untouched.
constexpr const char* secret = "secret";

// drive/ is C:, outside/ lies next to it.
class DriveWithLinks {
public:
    // Builds links that stay inside, links that lead out, a loop and two dangling ones. A link may
    // be made before its target exists, so CHAIN1 can name CHAIN2 first.
    DriveWithLinks() {
        dir.write("drive/inside.txt", "in");
        dir.write("drive/pics/photo.gif", "GIF89a");
        dir.write("outside/victim.txt", secret);
        link("inside.txt", "LINKIN.TXT");
        link("pics", "INDIR");
        link("CHAIN2", "CHAIN1");
        link("pics/../inside.txt", "CHAIN2");
        // A relative target counts from the folder that holds the link: from pics, ".." is still
        // the drive, while from the drive root it is already outside.
        link("../inside.txt", "pics/UP.TXT");
        link("../outside", "LINKDIR");
        link("../outside/victim.txt", "VICTIM.PS");
        link("/etc/passwd", "PASSWD");
        link((dir.path() / "drive/inside.txt").string(), "ABSIN.TXT");  // absolute: refused even inside
        link("CHAINOUT2", "CHAINOUT1");
        // Goes down into pics and then up twice, so the path leaves the drive only partway
        // through, at the second link of the chain.
        link("pics/../../outside/victim.txt", "CHAINOUT2");
        link("LOOP", "LOOP");
        link("missing.txt", "DANGLIN");
        link("../outside/new.txt", "DANGLOUT");
        std::string error;
        files.emplace(*DriveMap::parse("", drive(), &error), DeviceRoutes{});
    }

    std::string drive() const { return (dir.path() / "drive").string(); }
    // The target is stored exactly as given, neither checked nor resolved; only the name is taken
    // relative to the drive folder.
    void link(const std::string& target, const std::string& name) const {
        fs::create_symlink(target, dir.path() / "drive" / name);
    }
    // Checks the content for writes and the number of entries for files added, such as the new.txt
    // that DANGLOUT points to.
    bool outside_untouched() const {
        auto entries = std::distance(fs::directory_iterator(dir.path() / "outside"), fs::directory_iterator());
        return dir.read("outside/victim.txt") == secret && entries == 1;
    }

    // Declared before files, so the folder outlives the DosFiles object that works in it.
    ScratchDir dir;
    std::optional<DosFiles> files;
};

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Runs the same table through both ways of walking a path, which must agree down to the errno
// value.
TEST(DosLinks, BeneathTheDriveFollowsOnlyLinksThatStayInside) {
    // The empty name is the drive folder itself. Leading out gives EXDEV even when the target does
    // not exist, as with DANGLOUT, while a dangling link that stays inside gives ENOENT.
    struct Case {
        const char* relative;
        int expected_errno;  // 0: opens
    } cases[] = {
        {"", 0},
        {"LINKIN.TXT", 0},
        {"INDIR/photo.gif", 0},
        {"CHAIN1", 0},
        {"pics/UP.TXT", 0},
        {"pics/..", 0},
        {"..", EXDEV},
        {"pics/../..", EXDEV},
        {"LINKDIR/victim.txt", EXDEV},
        {"VICTIM.PS", EXDEV},
        {"PASSWD", EXDEV},
        {"ABSIN.TXT", EXDEV},
        {"CHAINOUT1", EXDEV},
        {"DANGLOUT", EXDEV},
        {"LOOP", ELOOP},
        {"DANGLIN", ENOENT},
        {"pics/photo.gif/x", ENOTDIR},
    };
    // Both walks share this one tree, so each pass has to leave it as it found it.
    DriveWithLinks drive;
    for (BeneathWalk walk : {BeneathWalk::kernel, BeneathWalk::by_components}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.relative) + (walk == BeneathWalk::kernel ? " (kernel)" : " (by components)"));
            // A successful call need not reset errno, so a value left by the row before could
            // otherwise satisfy the check.
            errno = 0;
            std::optional<struct stat> info = machine::dos::stat_beneath(drive.drive(), c.relative, walk);
            EXPECT_EQ(info.has_value(), c.expected_errno == 0);
            if (c.expected_errno != 0) {
                EXPECT_EQ(errno, c.expected_errno);
            }
        }
        // Creating through a dangling link makes its target only when that stays inside.
        machine::dos::UniqueFd out = machine::dos::open_beneath(drive.drive(), "DANGLOUT", O_WRONLY | O_CREAT, 0644, walk);
        // The link points to ../outside/new.txt, so O_CREAT must not make that file.
        EXPECT_FALSE(out.valid());
        EXPECT_EQ(errno, EXDEV);
        machine::dos::UniqueFd in = machine::dos::open_beneath(drive.drive(), "DANGLIN", O_WRONLY | O_CREAT, 0644, walk);
        EXPECT_TRUE(in.valid());
        EXPECT_TRUE(fs::exists(drive.dir.path() / "drive/missing.txt"));
        // Removed so that DANGLIN dangles again; otherwise the second walk would open it where the
        // table expects ENOENT.
        fs::remove(drive.dir.path() / "drive/missing.txt");
        EXPECT_TRUE(drive.outside_untouched());
    }
}

TEST(DosLinks, OpenCreateAndDeleteStayInTheDrive) {
    enum class Op { open, create, remove };
    // At this level the errno differences shrink: links that lead out and the loop both become
    // path_not_found, and only a missing target inside the drive is file_not_found.
    struct Case {
        Op op;
        const char* name;
        DosError expected;  // none: done
        const char* inside_after;  // content of drive/inside.txt afterwards
    } cases[] = {
        {Op::open, "linkin.txt", DosError::none, "in"},
        {Op::open, "INDIR\\PHOTO.GIF", DosError::none, "in"},
        {Op::open, "CHAIN1", DosError::none, "in"},
        {Op::open, "C:\\PICS\\UP.TXT", DosError::none, "in"},
        {Op::open, "LINKDIR\\VICTIM.TXT", DosError::path_not_found, "in"},
        {Op::open, "VICTIM.PS", DosError::path_not_found, "in"},
        {Op::open, "PASSWD", DosError::path_not_found, "in"},
        {Op::open, "CHAINOUT1", DosError::path_not_found, "in"},
        {Op::open, "LOOP", DosError::path_not_found, "in"},
        {Op::open, "DANGLIN", DosError::file_not_found, "in"},
        {Op::create, "VICTIM.PS", DosError::path_not_found, "in"},
        {Op::create, "LINKDIR\\NEW.PS", DosError::path_not_found, "in"},
        {Op::create, "DANGLOUT", DosError::path_not_found, "in"},
        {Op::create, "CHAINOUT1", DosError::path_not_found, "in"},
        {Op::create, "LINKIN.TXT", DosError::none, "new"},
        {Op::remove, "VICTIM.PS", DosError::path_not_found, "in"},
        {Op::remove, "LINKDIR\\VICTIM.TXT", DosError::path_not_found, "in"},
        {Op::remove, "LINKIN.TXT", DosError::none, "in"},  // the link goes, its target stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each row, since creating and removing change it and the next row
        // expects "in" again.
        DriveWithLinks drive;
        DosError error = DosError::none;
        bool done = false;
        switch (c.op) {
            case Op::open: {
                uint16_t handle = drive.files->open(c.name, 0, &error);
                done = handle != 0;
                if (done) {
                    uint8_t buffer[8];
                    // Each target that opens has content, so reading at least one byte shows that
                    // the handle leads to a real file.
                    EXPECT_GT(drive.files->read(handle, buffer, &error), 0u);
                }
                break;
            }
            case Op::create: {
                // Creating through LINKIN.TXT truncates and writes the target, so inside.txt holds
                // "new" afterwards and the link itself remains.
                uint16_t handle = drive.files->create(c.name, 0, &error);
                done = handle != 0;
                if (done) drive.files->write(handle, bytes_of("new"), &error);
                if (done) drive.files->close(handle, &error);
                break;
            }
            case Op::remove:
                done = drive.files->remove(c.name, &error);
                if (done) {
                    // is_symlink looks at the link and does not follow it, so this shows that the
                    // link itself is gone; the check of inside.txt below shows that its target is
                    // not.
                    EXPECT_FALSE(fs::is_symlink(drive.dir.path() / "drive" / c.name));
                }
                break;
        }
        EXPECT_EQ(done, c.expected == DosError::none);
        // The same error variable went through the read, write and close calls, so none here means
        // that they reported nothing either.
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(drive.dir.read("drive/inside.txt"), c.inside_after);
        EXPECT_TRUE(drive.outside_untouched());
        // Holds for every row, including those that try to create over or remove this very link.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(drive.dir.path() / "drive/VICTIM.PS")));
    }
}

// Listing must hide what open would refuse: links that lead out, the loop and the dangling ones.
TEST(DosLinks, ListingShowsOnlyLinksThatStayInside) {
    DriveWithLinks drive;
    std::vector<std::string> names;
    for (const auto& entry : machine::dos::list_drive_folder(drive.drive(), "")) {
        names.push_back(entry.dos_name);
        if (entry.dos_name == "LINKIN.TXT") {
            EXPECT_TRUE(entry.is_file);
            // The size is that of the target, "in", and not the 10 characters of the link's own
            // text.
            EXPECT_EQ(entry.size, 2u);
        }
        if (entry.dos_name == "INDIR") {
            EXPECT_TRUE(entry.is_directory);
        }
    }
    // Sorted by host name, with upper case before lower case, so inside.txt and pics come after
    // all the links although their DOS names would sort earlier.
    EXPECT_EQ(names, (std::vector<std::string>{"CHAIN1", "CHAIN2", "INDIR", "LINKIN.TXT", "INSIDE.TXT", "PICS"}));

    std::vector<std::string> in_pics;
    for (const auto& entry : machine::dos::list_drive_folder(drive.drive(), "pics")) in_pics.push_back(entry.dos_name);
    EXPECT_EQ(in_pics, (std::vector<std::string>{"UP.TXT", "PHOTO.GIF"}));  // host name order

    // A folder reached through a link that leads out lists nothing.
    EXPECT_TRUE(machine::dos::list_drive_folder(drive.drive(), "LINKDIR").empty());
    DosError error{};
    // The trailing backslash asks for the folder itself, and resolving it fails just as opening a
    // file below it does.
    EXPECT_FALSE(machine::dos::resolve(drive.files->drives(), "C:\\LINKDIR\\", &error));
    EXPECT_EQ(error, DosError::path_not_found);
}

}  // namespace
