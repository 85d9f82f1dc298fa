// DOS names on host folders: drive map, resolution, devices and 8.3 aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/dos/drive_map.h"
#include "machine/dos/names.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using machine::dos::Device;
using machine::dos::DosError;
using machine::dos::DriveMap;
using testing_support::ScratchDir;

// ---- drive map ----

TEST(DosDriveMap, MapsDrivesFromTheSetting) {
    // The scratch folder is also the default for C:, passed to parse as its second argument, so a
    // row whose setting leaves C out expects dir.str() back as c_folder.
    ScratchDir dir;
    fs::create_directories(dir.path() / "pics");
    const std::string pics = dir.str() + "/pics";
    // Row three mixes lower-case letters, an empty item between ";;" and a closing ";", and none
    // of these is an error. Row four has blanks around its items and a slash after the folder, and
    // the stored folder loses both. Row five names D twice and the later item wins.
    struct Case {
        std::string setting;
        std::string c_folder;
        std::string d_folder;  // empty: unmapped
    } cases[] = {
        {"", dir.str(), ""},
        {"D=" + pics, dir.str(), pics},
        {"c=" + pics + ";;d=" + dir.str() + ";", pics, dir.str()},
        {" D=" + pics + "/ ; ", dir.str(), pics},
        {"D=" + dir.str() + ";D=" + pics, dir.str(), pics},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string error;
        std::optional<DriveMap> drives = DriveMap::parse(c.setting, dir.str(), &error);
        ASSERT_TRUE(drives) << error;
        // A fatal check, because the next line dereferences the pointer. The null check and the
        // value check ask with different letter cases, so the lookup has to ignore case.
        ASSERT_NE(drives->folder('c'), nullptr);
        EXPECT_EQ(*drives->folder('C'), c.c_folder);
        if (c.d_folder.empty()) {
            // An unmapped drive gives a null pointer, not an empty folder name.
            EXPECT_EQ(drives->folder('D'), nullptr);
        } else {
            ASSERT_NE(drives->folder('d'), nullptr);
            EXPECT_EQ(*drives->folder('D'), c.d_folder);
        }
        // A setting that maps D still starts on C:, at the root.
        EXPECT_EQ(drives->current_drive(), 'C');
        EXPECT_EQ(drives->current_directory('C'), "\\");
    }
}

TEST(DosDriveMap, RefusesMalformedSettingsWithOneLine) {
    ScratchDir dir;
    dir.write("file.txt", "x");
    // The messages are compared whole. In "C=/tmp;D" one bad item refuses the setting although C
    // is fine, and the message quotes only the bad item. In "D=/a\nb" the line break is shown as
    // "?", which keeps the message on one line.
    struct Case {
        std::string setting;
        std::string message;
    } cases[] = {
        {"X", "PIXMATE_DRIVES: 'X' is not DRIVE=FOLDER"},
        {"DD=/tmp", "PIXMATE_DRIVES: 'DD=/tmp' is not DRIVE=FOLDER"},
        {"1=/tmp", "PIXMATE_DRIVES: '1=/tmp' is not DRIVE=FOLDER"},
        {"D=", "PIXMATE_DRIVES: 'D=' is not DRIVE=FOLDER"},
        {"C=/tmp;D", "PIXMATE_DRIVES: 'D' is not DRIVE=FOLDER"},
        {"D=pics", "PIXMATE_DRIVES: 'D=pics' needs an absolute folder"},
        {"D=" + dir.str() + "/nope", "PIXMATE_DRIVES: 'D=" + dir.str() + "/nope' is not an existing folder"},
        {"D=" + dir.str() + "/file.txt",
         "PIXMATE_DRIVES: 'D=" + dir.str() + "/file.txt' is not an existing folder"},
        {"D=/a\nb", "PIXMATE_DRIVES: 'D=/a?b' is not an existing folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string error;
        // A refusal is an empty optional, with the reason written through the error pointer.
        EXPECT_FALSE(DriveMap::parse(c.setting, dir.str(), &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(DosDriveMap, CurrentDriveMustBeMapped) {
    ScratchDir dir;
    std::string error;
    // The optional is dereferenced unchecked, which holds because dir exists and its path is
    // absolute. C: falls back to the same folder, so both drives are mapped here.
    DriveMap drives = *DriveMap::parse("D=" + dir.str(), dir.str(), &error);
    // A refused change must leave the current drive as it was; the next line would catch a map
    // that stored Q first and checked later.
    EXPECT_FALSE(drives.set_current_drive('Q'));
    EXPECT_EQ(drives.current_drive(), 'C');
    EXPECT_TRUE(drives.set_current_drive('d'));
    EXPECT_EQ(drives.current_drive(), 'D');
    // The directory is given with a forward slash and no leading one, and comes back as
    // "\PICS\SUB", rooted and with backslashes. Each drive has its own directory, so C: stays at
    // "\".
    drives.set_current_directory('d', "PICS/SUB");
    EXPECT_EQ(drives.current_directory('D'), "\\PICS\\SUB");
    EXPECT_EQ(drives.current_directory('C'), "\\");
}

// ---- resolution ----

class DosResolve : public ::testing::Test {
protected:
    // The tree holds one name of each kind the rows need: plain 8.3 names, a long name with
    // blanks, a nine-letter stem, a name without extension and one that starts with a dot.
    void SetUp() override {
        dir.write("pics/PHOTO.GIF", "gif");
        dir.write("pics/sub/deep.tif", "tif");
        dir.write("holiday photo 2024.gif", "x");
        dir.write("longname1.gif", "x");
        dir.write("readme", "x");
        dir.write(".hidden", "x");
        std::string error;
        // An empty setting maps C: alone, which is why the refusal rows get invalid_drive for D:
        // and Q:.
        drives = *DriveMap::parse("", dir.str(), &error);
    }

    // An empty relative path gives the folder without a closing slash, the form resolve returns
    // for "C:\".
    std::string host(const std::string& relative) const {
        return relative.empty() ? dir.str() : dir.str() + "/" + relative;
    }

    ScratchDir dir;
    // Starts unmapped and is filled by SetUp. Googletest builds a new fixture for each test, so a
    // current directory set in one test does not reach the next.
    DriveMap drives;
};

TEST_F(DosResolve, FindsFilesWhateverTheCaseOrAlias) {
    // "..\PICS\.\SUB\..\PHOTO.GIF" from \PICS goes up to the root, into PICS, stays, enters SUB,
    // comes back to PICS and finds the file. A missing last part is no error: "New.Gif" keeps the
    // caller's spelling and "Draft." loses its dot. "C:" alone means the current directory, while
    // "C:\" means the root.
    struct Case {
        std::string name;
        std::string current;
        std::string expected;  // host path below C:
        bool exists;
    } cases[] = {
        {"C:\\PICS\\Photo.gif", "\\", "pics/PHOTO.GIF", true},
        {"c:/pics/photo.gif", "\\", "pics/PHOTO.GIF", true},
        {"PICS\\SUB\\DEEP.TIF", "\\", "pics/sub/deep.tif", true},
        {"PHOTO.GIF", "\\PICS", "pics/PHOTO.GIF", true},
        {"C:photo.gif", "\\pics", "pics/PHOTO.GIF", true},
        {"..\\PICS\\.\\SUB\\..\\PHOTO.GIF", "\\PICS", "pics/PHOTO.GIF", true},
        {"PHOTO.GIF.", "\\PICS", "pics/PHOTO.GIF", true},
        {"C:\\PICS\\\\PHOTO.GIF", "\\", "pics/PHOTO.GIF", true},
        {"\\HOL~DJYU.GIF", "\\PICS", "holiday photo 2024.gif", true},
        {"hol~djyu.gif", "\\", "holiday photo 2024.gif", true},
        {"holiday photo 2024.gif", "\\", "holiday photo 2024.gif", true},
        {"HOLIDAY PHOTO 2024.GIF", "\\", "holiday photo 2024.gif", true},
        {"LON~NHEO.GIF", "\\", "longname1.gif", true},
        {"HID~0FR0", "\\", ".hidden", true},
        {"C:\\PICS\\New.Gif", "\\", "pics/New.Gif", false},
        {"C:\\PICS\\Draft.", "\\", "pics/Draft", false},
        {"C:\\PICS\\", "\\", "pics", true},
        {"C:", "\\PICS", "pics", true},
        {"C:\\", "\\PICS", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.current);
        // The map is shared by all rows, so each row sets its own directory first.
        drives.set_current_directory('C', c.current);
        DosError error = DosError::none;
        auto resolved = machine::dos::resolve(drives, c.name, &error);
        ASSERT_TRUE(resolved) << "error " << static_cast<int>(error);
        EXPECT_EQ(resolved->device, Device::none);
        EXPECT_EQ(resolved->host_path, host(c.expected));
        EXPECT_EQ(resolved->exists, c.exists);
        // The host file system is the reference here; for a name that does not exist both sides
        // are false.
        EXPECT_EQ(resolved->is_directory, fs::is_directory(host(c.expected)));
    }
}

TEST_F(DosResolve, RefusesNamesOutsideTheDriveOrNotDos) {
    // "\PICS\..\..\PICS" ends inside the drive but is refused, since it climbs above the root on
    // the way. "X.GIF" in "\.." shows that the current directory is held to the same rule. "1:\X"
    // is path_not_found, not invalid_drive, because a digit is no drive letter. In
    // "C:\README\X.GIF" a file stands where a folder is needed.
    struct Case {
        std::string name;
        std::string current;
        DosError expected;
    } cases[] = {
        {"C:\\..\\..\\etc\\passwd", "\\", DosError::path_not_found},
        {"..\\..\\etc\\passwd", "\\PICS", DosError::path_not_found},
        {"\\PICS\\..\\..\\PICS", "\\", DosError::path_not_found},
        {"X.GIF", "\\..", DosError::path_not_found},
        {"C:\\NOPE\\X.GIF", "\\", DosError::path_not_found},
        {"C:\\README\\X.GIF", "\\", DosError::path_not_found},
        {"D:\\X.GIF", "\\", DosError::invalid_drive},
        {"q:x", "\\", DosError::invalid_drive},
        {"1:\\X", "\\", DosError::path_not_found},
        {"A*B.GIF", "\\", DosError::path_not_found},
        {"PHOTO?.GIF", "\\PICS", DosError::path_not_found},
        {"a|b", "\\", DosError::path_not_found},
        {"a<b", "\\", DosError::path_not_found},
        {"a\"b", "\\", DosError::path_not_found},
        {"a+b.gif", "\\", DosError::path_not_found},
        {"PICS:X", "\\", DosError::path_not_found},
        {"C:\\PICS\\C:X", "\\", DosError::path_not_found},
        {"a\x01" "b", "\\", DosError::path_not_found},
        {std::string("PICS\0\\..\\x", 10), "\\", DosError::path_not_found},
        {"...", "\\", DosError::path_not_found},
        {"C:\\PICS\\....\\X", "\\", DosError::path_not_found},
        {"", "\\", DosError::file_not_found},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the control byte and the NUL in two of the names, so the trace
        // stays readable.
        SCOPED_TRACE(::testing::PrintToString(c.name) + " in " + c.current);
        drives.set_current_directory('C', c.current);
        DosError error = DosError::none;
        EXPECT_FALSE(machine::dos::resolve(drives, c.name, &error));
        // The reason matters as much as the refusal: an empty name is file_not_found, while a
        // malformed one is path_not_found.
        EXPECT_EQ(error, c.expected);
    }
}

TEST_F(DosResolve, FollowsSymbolicLinksInTheDrive) {
    // A link out of the drive is "path not found" (dos_links_test.cpp).
    dir.write("store/art/SCAN.TIF", "tif");
    // The link text is relative, so the host resolves it from the drive's own folder and the
    // target stays inside the drive.
    fs::create_directory_symlink("store/art", dir.path() / "art");
    // A caller that does not want the reason may pass a null error pointer, at least when the name
    // resolves.
    auto resolved = machine::dos::resolve(drives, "C:\\ART\\scan.tif", nullptr);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->exists);
    // Reading the bytes proves which file was reached, without fixing whether host_path runs
    // through art or store/art.
    EXPECT_EQ(testing_support::read_file(resolved->host_path), "tif");
}

TEST_F(DosResolve, DeviceNamesInAnyFolderCaseOrExtension) {
    // The part before the dot or colon must match in full, so "Lpt1.txt" is a device but
    // "PRNX.GIF", "xprn.txt" and a bare "COM" are not. "C:\NOPE\com1" is a device although the
    // folder is missing: the device check comes before the path can fail.
    struct Case {
        std::string name;
        Device expected;
    } cases[] = {
        {"prn", Device::prn},
        {"PRN", Device::prn},
        {"Lpt1.txt", Device::lpt1},
        {"LPT2", Device::lpt2},
        {"lpt3.", Device::lpt3},
        {"LPT3:", Device::lpt3},
        {"C:\\PICS\\Com2.dat", Device::com2},
        {"C:\\NOPE\\com1", Device::com1},
        {"COM3.GIF", Device::com3},
        {"c:com4", Device::com4},
        {"CON", Device::con},
        {"nul.gif", Device::nul},
        {"lpt4", Device::none},
        {"PRNX.GIF", Device::none},
        {"COM", Device::none},
        {"xprn.txt", Device::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machine::dos::device_for_name(c.name), c.expected);
        DosError error = DosError::none;
        auto resolved = machine::dos::resolve(drives, c.name, &error);
        // The rows with Device::none must resolve too. They are valid names of files that do not
        // exist yet, and resolve accepts those.
        ASSERT_TRUE(resolved) << "error " << static_cast<int>(error);
        EXPECT_EQ(resolved->device, c.expected);
    }
    EXPECT_STREQ(machine::dos::device_name(Device::lpt2), "LPT2");
}

// ---- 8.3 names and aliases ----

TEST(DosShortNames, ValidShortNames) {
    // A name needs a stem of one to eight characters and, if it has a dot, an extension of one to
    // three. So "LONGNAME1.GIF" fails on nine, "A.JPEG" on four, "FOO." on an empty extension and
    // ".GIF" on an empty stem. Lower case is accepted.
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"PHOTO.GIF", true},   {"photo.gif", true},     {"README", true},        {"A", true},
        {"!#$%&'(.)-@", true}, {"^_`{}~.A", true},      {"LONGNAME1.GIF", false}, {"A.JPEG", false},
        {"A.B.C", false},      {".GIF", false},         {"FOO.", false},         {"A B", false},
        {"A+B", false},        {"", false},             {"caf\xc3\xa9", false},  {"A[1]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machine::dos::is_valid_short_name(c.name), c.valid);
    }
}

TEST(DosShortNames, ListsAFolderWithAliases) {
    ScratchDir dir;
    // The aliases are the same in every run and build: a listing of the
    // last run names the same files.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"holiday photo 2024.gif", "HOL~DJYU.GIF"},
        {"lon~nheo.gif", "LON~NHEO.GIF"},  // a real 8.3 name is never taken by an alias ...
        {"longname1.gif", "LON~MT0E.GIF"},  // ... which draws its next candidate
        {"longname2.gif", "LON~CGA7.GIF"},
        {"PHOTO.GIF", "PHOTO.GIF"},
        {"photo.gif", "PHO~YR8A.GIF"},  // same name but for case: the first keeps it
        {"Readme", "README"},
        {"archive.tar.gz", "ARC~VCN5.GZ"},
        {".hidden", "HID~0FR0"},
        {"a+b.gif", "A_B~3RC6.GIF"},
        {"caf\xc3\xa9.gif", "CAF~EWRT.GIF"},
        {"picture.jpeg", "PIC~R1Y4.JPE"},
        {"prn.txt", "PRN~28HE.TXT"},  // else it would name the printer
        {"x.y.z", "XY~I3A1.Z"},
        {"  spaced", "SPA~725F"},
    };
    // Each file holds its own name as its content, so the size check further down can expect
    // host_name.size().
    for (const auto& [host, dos] : expected) dir.write(host, host);
    // Folders get aliases by the same scheme as files, so the listing has one entry more than the
    // table.
    fs::create_directory(dir.path() / "Sub Folder");

    std::vector<machine::dos::DirEntry> entries = machine::dos::list_host_folder(dir.str());
    ASSERT_EQ(entries.size(), expected.size() + 1);
    // The order is by bytes, where capitals come before small letters. That puts "PHOTO.GIF" ahead
    // of "photo.gif" and decides which of the two keeps the plain name.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.host_name < b.host_name; }));
    std::set<std::string> seen;
    for (const machine::dos::DirEntry& entry : entries) {
        SCOPED_TRACE(entry.host_name);
        EXPECT_TRUE(machine::dos::is_valid_short_name(entry.dos_name)) << entry.dos_name;
        // insert reports false in second when the name is already in the set, so a repeated alias
        // fails on the entry that repeats it.
        EXPECT_TRUE(seen.insert(entry.dos_name).second) << "duplicate " << entry.dos_name;
        if (entry.host_name == "Sub Folder") {
            EXPECT_EQ(entry.dos_name, "SUB~GK6L");
            EXPECT_TRUE(entry.is_directory);
            // A folder is listed with size 0, whatever size the host reports for it.
            EXPECT_EQ(entry.size, 0u);
            continue;
        }
        auto found = std::find_if(expected.begin(), expected.end(),
                                  [&](const auto& pair) { return pair.first == entry.host_name; });
        // Fatal, since the next line reads through the iterator and end() must not be
        // dereferenced.
        ASSERT_NE(found, expected.end());
        EXPECT_EQ(entry.dos_name, found->second);
        EXPECT_FALSE(entry.is_directory);
        EXPECT_EQ(entry.size, entry.host_name.size());
        // The time depends on the run, so the test only asks that one was filled in.
        EXPECT_NE(entry.modified, 0);
    }
}

// The DOS name of each host name in a folder holding exactly `hosts`.
std::map<std::string, std::string> aliases_in(const std::vector<std::string>& hosts) {
    // The result runs parallel to the input: dos[i] belongs to hosts[i], and the loop below pairs
    // them by index. A host name given twice would collapse into one map entry.
    std::vector<std::string> dos = machine::dos::dos_names_for(hosts);
    std::map<std::string, std::string> by_host;
    for (std::size_t i = 0; i < hosts.size(); ++i) by_host[hosts[i]] = dos[i];
    return by_host;
}

TEST(DosShortNames, AnAliasStaysWhateverOtherFilesComeOrGo) {
    // "scan 207.tif" and "scan 2431.tif" want the same alias; the first in
    // byte order keeps it, and the other's alternative never moves.
    const std::vector<std::string> kept = {"holiday photo 1.gif", "holiday photo 2.gif", "scan 207.tif",
                                           "scan 2431.tif", "PHOTO.GIF"};
    // This is the baseline: the names these five files get with nothing else in the folder.
    const std::map<std::string, std::string> alone = aliases_in(kept);
    EXPECT_EQ(alone.at("scan 207.tif"), "SCA~K60R.TIF");
    // The loser's alias is not spelled out here; the loop below compares it with the baseline
    // instead.
    EXPECT_NE(alone.at("scan 2431.tif"), "SCA~K60R.TIF");
    const std::vector<std::vector<std::string>> others = {
        {"holiday photo 0.gif"},                               // sorts first: old ordinals all moved
        {"holiday photo 3.gif", "holiday photo 4.gif", "holiday photo 10.gif"},
        {"scan 1.tif", "scan 3000.tif", "photo.gif"},           // a case twin of a kept 8.3 name
        {"HOLIDA~1.GIF", "HOL~0VW6.GIF", "aaa.gif"},
    };
    for (const std::vector<std::string>& extra : others) {
        SCOPED_TRACE(extra.front());
        std::vector<std::string> folder = kept;
        folder.insert(folder.end(), extra.begin(), extra.end());
        // Sorting gives the order a folder listing has. Input in another order is covered by the
        // last check of this test.
        std::sort(folder.begin(), folder.end());
        const std::map<std::string, std::string> together = aliases_in(folder);
        // Only the kept names are compared; the added files may get any alias as long as none of
        // these five moves.
        for (const std::string& host : kept) EXPECT_EQ(together.at(host), alone.at(host)) << host;
    }
    // A collision is decided the same way whatever order the names come in.
    EXPECT_EQ(aliases_in({"scan 2431.tif", "scan 207.tif"}), aliases_in({"scan 207.tif", "scan 2431.tif"}));
}

TEST(DosShortNames, AliasesDependOnlyOnTheFolderContent) {
    // Three names differ only in case and three share the stem "longname", so both kinds of
    // collision occur. The host must tell case apart, or the files would overwrite each other and
    // the count below would fail.
    const std::vector<std::string> names = {"longname3.gif", "longname1.gif", "Photo.gif", "PHOTO.gif",
                                            "photo.GIF",     "zz top.tif",    "longname2.gif"};
    ScratchDir forwards;
    ScratchDir backwards;
    for (const std::string& name : names) forwards.write(name, "x");
    // The second folder is filled in reverse, because a host may enumerate a folder in an order
    // that depends on how it was filled. Equal listings show that this order has no effect.
    for (auto name = names.rbegin(); name != names.rend(); ++name) backwards.write(*name, "x");
    auto a = machine::dos::list_host_folder(forwards.str());
    auto b = machine::dos::list_host_folder(backwards.str());
    ASSERT_EQ(a.size(), names.size());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].host_name, b[i].host_name);
        EXPECT_EQ(a[i].dos_name, b[i].dos_name) << a[i].host_name;
    }
}

TEST(DosShortNames, ManySimilarNamesStayUnique) {
    std::vector<std::string> hosts;
    // The names run from DSC_100000.JPEG to DSC_102999.JPEG. All share the same first three
    // letters and the same extension, so only the four characters after the tilde can tell 3000
    // aliases apart.
    for (int i = 0; i < 3000; ++i) hosts.push_back("DSC_" + std::to_string(100000 + i) + ".JPEG");
    std::vector<std::string> dos = machine::dos::dos_names_for(hosts);
    std::set<std::string> unique(dos.begin(), dos.end());
    EXPECT_EQ(unique.size(), hosts.size());
    for (const std::string& name : dos) {
        ASSERT_TRUE(machine::dos::is_valid_short_name(name)) << name;
        // Three letters, the tilde and four characters make up the eight of the stem, so the
        // extension starts at index 8 and ".JPEG" is cut to ".JPE".
        EXPECT_EQ(name.substr(0, 4), "DSC~");
        EXPECT_EQ(name.substr(8), ".JPE");
    }
}

}  // namespace
