// DOS handle services over host files and the devices.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/dos/files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using machine::dos::Device;
using machine::dos::DeviceRoute;
using machine::dos::DeviceRoutes;
using machine::dos::DosError;
using machine::dos::DosFiles;
using machine::dos::DriveMap;
using testing_support::ScratchDir;

// Access values for the mode argument of open. The error table below expects 3 and 7 to be refused
// as invalid_access, while a higher bit such as 0x40 may be added without changing the access
// asked for.
constexpr uint8_t read_only = 0;
constexpr uint8_t write_only = 1;
constexpr uint8_t read_write = 2;

// Views the text in place without copying it, so the text must outlive the span. The length comes
// from the view and not from a terminating zero.
std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Drive C: on a scratch folder; every printer and port appends to
// "<device>.OUT" there.
class DosFilesTest : public ::testing::Test {
protected:
    // The host files must exist before the tests open them. One has upper-case letters in a
    // lower-case folder, to show that case is ignored, and the other has a name too long for DOS,
    // which can be reached only by its alias.
    DosFilesTest() {
        dir.write("pics/PHOTO.GIF", "GIF89a");
        dir.write("holiday photo 2024.gif", "holiday");
        std::string error;
        DeviceRoutes routes;
        // Each device gets a file of its own, so a test can tell from the file alone which device
        // received the bytes.
        for (Device device : {Device::prn, Device::lpt1, Device::lpt2, Device::lpt3, Device::com1, Device::com2,
                              Device::com3, Device::com4}) {
            routes.set(device, {DeviceRoute::Kind::file, dir.str() + "/" + DeviceRoutes::default_file(device)});
        }
        files.emplace(*DriveMap::parse("", dir.str(), &error), std::move(routes));
    }

    // Reads from the handle's current position up to the end. The buffer is small on purpose of
    // coverage: "GIF89a" arrives as 4 bytes, then 2, and the next read returns 0 and ends the
    // loop. A refused read also returns 0, so it shows up here as missing text.
    std::string read_all(uint16_t handle) {
        std::string text;
        uint8_t buffer[4];
        while (std::size_t n = files->read(handle, buffer, nullptr)) text.append(buffer, buffer + n);
        return text;
    }

    // Declared before files, so it is built first and destroyed last; the DosFiles object is gone
    // before its folder is.
    ScratchDir dir;
    std::optional<DosFiles> files;
};

TEST_F(DosFilesTest, OpensByAnyCaseOrAlias) {
    // One name is absolute with backslashes, the other relative with forward slashes, and neither
    // matches the case of pics/PHOTO.GIF on the host.
    for (const char* name : {"C:\\PICS\\photo.gif", "pics/Photo.Gif"}) {
        SCOPED_TRACE(name);
        uint16_t handle = files->open(name, read_only, nullptr);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(read_all(handle), "GIF89a");
        EXPECT_TRUE(files->close(handle, nullptr));
    }
    // The alias is spelled out, so it has to come out the same for this long host name on every
    // run; RemoveDeletesByDosName relies on the same spelling.
    uint16_t handle = files->open("C:\\HOL~DJYU.GIF", read_only | 0x40, nullptr);  // sharing bits allowed
    ASSERT_NE(handle, 0);
    EXPECT_EQ(read_all(handle), "holiday");
}

// A single created handle both writes and reads, which shows that create gives access in both
// directions.
TEST_F(DosFilesTest, CreateWriteSeekRead) {
    DosError error = DosError::none;
    // The existing folder is matched without regard to case, so PICS leads to pics, but the new
    // last part keeps its own spelling on the host.
    uint16_t handle = files->create("C:\\PICS\\New.Gif", 0, &error);
    ASSERT_NE(handle, 0) << static_cast<int>(error);
    EXPECT_TRUE(fs::exists(dir.path() / "pics/New.Gif"));  // the name as written
    EXPECT_EQ(files->write(handle, bytes_of("0123456789"), nullptr), 10u);

    // Origin 0 counts from the start, 1 from the current position and 2 from the end of the 10
    // bytes. A position past the end, such as 12, is accepted, and a read there gives nothing.
    struct Case {
        int origin;
        int32_t offset;
        uint32_t position;
        std::string next;  // what a 1-byte read gives there
    } cases[] = {
        {0, 3, 3, "3"}, {1, 2, 6, "6"},  {2, -1, 9, "9"}, {2, 0, 10, ""},
        {0, 12, 12, ""}, {1, -12, 0, "0"}, {2, -10, 0, "0"},
    };
    // The rows share one handle and depend on their order, because origin 1 starts where the
    // previous row's read stopped. The first row seeks to 3 and reads one byte, leaving 4, so
    // offset 2 gives 6. After the seek to 12 nothing is read, so offset -12 gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.origin << " offset " << c.offset);
        // No row expects 99, so a seek that leaves the position unset fails the check.
        uint32_t position = 99;
        ASSERT_TRUE(files->seek(handle, c.offset, c.origin, &position, nullptr));
        EXPECT_EQ(position, c.position);
        uint8_t byte = 0;
        std::size_t n = files->read(handle, {&byte, 1}, nullptr);
        // At the end n is 0 and the string is empty, whatever the byte holds.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(&byte), n), c.next);
    }
}

// A refused seek must report invalid_function and leave the position where it was.
TEST_F(DosFilesTest, SeekBeforeTheStartIsRefused) {
    uint16_t handle = files->open("C:\\PICS\\PHOTO.GIF", read_only, nullptr);
    ASSERT_TRUE(files->seek(handle, 2, 0, nullptr, nullptr));
    // With the position at 2 in a 6-byte file, the first three rows each land on -1: 0 - 1, 2 - 3
    // and 6 - 7. INT32_MIN is the most negative offset there is, and the last two rows use origins
    // outside 0 to 2.
    struct Case {
        int origin;
        int32_t offset;
    } cases[] = {{0, -1}, {1, -3}, {2, -7}, {0, INT32_MIN}, {3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.origin << " offset " << c.offset);
        DosError error = DosError::none;
        EXPECT_FALSE(files->seek(handle, c.offset, c.origin, nullptr, &error));
        EXPECT_EQ(error, DosError::invalid_function);
        uint32_t position = 0;
        // Moving by 0 from the current position reports it without changing it, so the next row
        // starts from 2 again.
        ASSERT_TRUE(files->seek(handle, 0, 1, &position, nullptr));
        EXPECT_EQ(position, 2u);  // unchanged
    }
}

// The new text is shorter than the old on purpose: without truncation "new" over "GIF89a" would
// leave "new89a".
TEST_F(DosFilesTest, CreateTruncatesAnExistingFile) {
    uint16_t handle = files->create("c:\\pics\\photo.gif", 0, nullptr);
    ASSERT_NE(handle, 0);
    files->write(handle, bytes_of("new"), nullptr);
    files->close(handle, nullptr);
    EXPECT_EQ(dir.read("pics/PHOTO.GIF"), "new");
    // The existing file was reused under its host spelling; a second file that differs only in
    // case would make later lookups ambiguous.
    EXPECT_FALSE(fs::exists(dir.path() / "pics/photo.gif"));
}

TEST_F(DosFilesTest, OpenAndCreateErrors) {
    enum class Call { open, create, remove };
    // A missing last part gives file_not_found, but a missing folder before it gives
    // path_not_found, as does climbing above the root with "..". A name that is a folder gives
    // access_denied for all three calls.
    struct Case {
        Call call;
        std::string name;
        uint8_t mode;
        DosError expected;
    } cases[] = {
        {Call::open, "C:\\NOPE.GIF", read_only, DosError::file_not_found},
        {Call::open, "C:\\NOPE\\X.GIF", read_only, DosError::path_not_found},
        {Call::open, "C:\\PICS", read_only, DosError::access_denied},
        {Call::open, "Q:\\X.GIF", read_only, DosError::invalid_drive},
        {Call::open, "C:\\..\\etc\\passwd", read_only, DosError::path_not_found},
        {Call::open, "*.GIF", read_only, DosError::path_not_found},
        {Call::open, "C:\\PICS\\PHOTO.GIF", 3, DosError::invalid_access},
        {Call::open, "C:\\PICS\\PHOTO.GIF", 7, DosError::invalid_access},
        {Call::create, "C:\\PICS", 0, DosError::access_denied},
        {Call::create, "C:\\NOPE\\X.GIF", 0, DosError::path_not_found},
        {Call::create, "C:\\..\\X.GIF", 0, DosError::path_not_found},
        {Call::remove, "C:\\NOPE.GIF", 0, DosError::file_not_found},
        {Call::remove, "C:\\PICS", 0, DosError::access_denied},
        {Call::remove, "PRN", 0, DosError::access_denied},
        {Call::remove, "C:\\..\\X.GIF", 0, DosError::path_not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DosError error = DosError::none;
        // Only open uses the mode column. Failure is a handle of 0 from open and create, and false
        // from remove.
        switch (c.call) {
            case Call::open:
                EXPECT_EQ(files->open(c.name, c.mode, &error), 0);
                break;
            case Call::create:
                EXPECT_EQ(files->create(c.name, 0, &error), 0);
                break;
            case Call::remove:
                EXPECT_FALSE(files->remove(c.name, &error));
                break;
        }
        EXPECT_EQ(error, c.expected);
    }
}

// Three handles are open on the same file at once, each limited by the mode it was opened with.
TEST_F(DosFilesTest, AccessModesAreEnforced) {
    DosError error = DosError::none;
    uint16_t reader = files->open("C:\\PICS\\PHOTO.GIF", read_only, nullptr);
    EXPECT_EQ(files->write(reader, bytes_of("x"), &error), 0u);
    EXPECT_EQ(error, DosError::access_denied);

    // Reset, so that the next check cannot pass on the error left by the refused write.
    error = DosError::none;
    uint16_t writer = files->open("C:\\PICS\\PHOTO.GIF", write_only, nullptr);
    uint8_t byte = 0;
    EXPECT_EQ(files->read(writer, {&byte, 1}, &error), 0u);
    EXPECT_EQ(error, DosError::access_denied);
    // Opening for writing does not truncate: this puts one byte over the "G" and leaves the rest,
    // so the third handle reads "gIF89a".
    EXPECT_EQ(files->write(writer, bytes_of("g"), nullptr), 1u);

    uint16_t both = files->open("C:\\PICS\\PHOTO.GIF", read_write, nullptr);
    EXPECT_EQ(read_all(both), "gIF89a");
}

TEST_F(DosFilesTest, HandlesAreNumberedFromFiveAndCheckedEverywhere) {
    // Opens the same file until open returns 0, which fills every number from 5 up to max_handles
    // - 1.
    std::vector<uint16_t> handles;
    DosError error = DosError::none;
    while (uint16_t handle = files->open("C:\\PICS\\PHOTO.GIF", read_only, &error)) handles.push_back(handle);
    EXPECT_EQ(error, DosError::too_many_open_files);
    ASSERT_EQ(handles.size(), static_cast<std::size_t>(DosFiles::max_handles - 5));
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), DosFiles::max_handles - 1);

    // With all other numbers taken, the one just closed is the one handed out next.
    ASSERT_TRUE(files->close(12, nullptr));
    EXPECT_EQ(files->open("C:\\PICS\\PHOTO.GIF", read_only, nullptr), 12);

    ASSERT_TRUE(files->close(0, nullptr));  // even stdin may be closed, and stays closed
    // Now both 0 and 7 are free, yet create must return 7, since new handles start at 5.
    ASSERT_TRUE(files->close(7, nullptr));
    EXPECT_EQ(files->create("C:\\NEW.DAT", 0, nullptr), 7);

    // These are a closed handle, the first number past the table and the largest 16-bit value.
    for (uint16_t bad : {uint16_t{0}, uint16_t{DosFiles::max_handles}, uint16_t{65535}}) {
        SCOPED_TRACE(bad);
        uint8_t byte = 0;
        uint16_t info = 0;
        // One slot for each call, so a call that fails without setting its error is not hidden by
        // another.
        std::vector<DosError> errors(5, DosError::none);
        EXPECT_EQ(files->read(bad, {&byte, 1}, &errors[0]), 0u);
        EXPECT_EQ(files->write(bad, {&byte, 1}, &errors[1]), 0u);
        EXPECT_FALSE(files->seek(bad, 0, 0, nullptr, &errors[2]));
        EXPECT_FALSE(files->get_device_info(bad, &info, &errors[3]));
        EXPECT_FALSE(files->close(bad, &errors[4]));
        for (DosError e : errors) EXPECT_EQ(e, DosError::invalid_handle);
    }
}

TEST_F(DosFilesTest, DeviceInformationAndRawModePerHandle) {
    uint16_t info = 0;
    // The extension PRN does not make this a device; the part before the dot decides, as lpt1.prn
    // shows further down.
    uint16_t file = files->create("C:\\OUT.PRN", 0, nullptr);
    ASSERT_TRUE(files->get_device_info(file, &info, nullptr));
    EXPECT_EQ(info, 0x40 | 2);  // drive C:, not written yet
    // The first write clears 0x40, so 0x42 becomes 2.
    files->write(file, bytes_of("x"), nullptr);
    ASSERT_TRUE(files->get_device_info(file, &info, nullptr));
    EXPECT_EQ(info, 2);
    EXPECT_TRUE(files->set_device_info(file, info | 0x20, nullptr));
    ASSERT_TRUE(files->get_device_info(file, &info, nullptr));
    EXPECT_EQ(info & 0x20, 0);  // raw mode means nothing to a file

    // Handle 4 is the printer and is there without being opened.
    ASSERT_TRUE(files->get_device_info(4, &info, nullptr));
    EXPECT_EQ(info, 0x80);
    // A folder and an extension around the name still lead to LPT1. Two handles on the one device
    // show that raw mode, set through the first, does not appear on the second.
    uint16_t lpt = files->create("C:\\PICS\\lpt1.prn", 0, nullptr);
    uint16_t second = files->open("LPT1", write_only, nullptr);
    ASSERT_TRUE(files->get_device_info(lpt, &info, nullptr));
    EXPECT_TRUE(files->set_device_info(lpt, info | 0x20, nullptr));
    ASSERT_TRUE(files->get_device_info(lpt, &info, nullptr));
    EXPECT_EQ(info, 0x80 | 0x20);
    ASSERT_TRUE(files->get_device_info(second, &info, nullptr));
    EXPECT_EQ(info, 0x80);
}

TEST_F(DosFilesTest, DeviceWritesKeepEveryByte) {
    // The zero in the middle would cut the data short if it were handled as a C string; the
    // expected strings give their length of 3 for the same reason.
    const uint8_t pcl[] = {0x1b, 0x00, 0x45};
    uint16_t lpt = files->open("C:\\PICS\\Lpt1.dat", write_only, nullptr);
    ASSERT_NE(lpt, 0);
    EXPECT_EQ(files->write(lpt, pcl, nullptr), 3u);
    files->close(lpt, nullptr);
    EXPECT_EQ(files->write(4, pcl, nullptr), 3u);
    // Handle 4 is still open, so the print stream is ended before the output files are read back.
    files->end_print_stream();
    EXPECT_EQ(dir.read("LPT1.OUT"), std::string("\x1b\x00\x45", 3));
    EXPECT_EQ(dir.read("PRN.OUT"), std::string("\x1b\x00\x45", 3));

    uint8_t byte = 0;
    EXPECT_EQ(files->read(4, {&byte, 1}, nullptr), 0u);  // a printer gives no input
    uint32_t position = 1;
    // Seeking on a device succeeds but always reports 0 here; position starts at 1 to show that
    // the call sets it.
    EXPECT_TRUE(files->seek(4, 10, 0, &position, nullptr));
    EXPECT_EQ(position, 0u);
}

TEST_F(DosFilesTest, RemoveDeletesByDosName) {
    ASSERT_TRUE(files->remove("c:\\pics\\photo.gif", nullptr));
    EXPECT_FALSE(fs::exists(dir.path() / "pics/PHOTO.GIF"));
    ASSERT_TRUE(files->remove("HOL~DJYU.GIF", nullptr));
    EXPECT_FALSE(fs::exists(dir.path() / "holiday photo 2024.gif"));
}

// Opening a pipe for reading or for writing alone normally blocks until the other end is opened,
// so a missing check would hang the test instead of failing it.
TEST_F(DosFilesTest, SpecialHostFilesAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    for (uint8_t mode : {read_only, write_only, read_write}) {
        DosError error = DosError::none;
        EXPECT_EQ(files->open("C:\\PIPE", mode, &error), 0);
        EXPECT_EQ(error, DosError::access_denied);
    }
    DosError error = DosError::none;
    // The name already exists on the host, so create must refuse it as well and not try to
    // truncate it.
    EXPECT_EQ(files->create("C:\\PIPE", 0, &error), 0);
    EXPECT_EQ(error, DosError::access_denied);
}

}  // namespace

namespace {

// An installed program's data folder serves a bare name the current
// directory lacks, for reading only; the current directory's own file comes
// first, and a name with a drive or a folder never reaches the data folder.
TEST_F(DosFilesTest, DataFolderServesBareNamesForReadingOnly) {
    ScratchDir data;
    data.write("PIXMATE.GIF", "installed logo");
    data.write("QV_8X13.FNT", "installed font");
    // The data folder holds the exact upper-case spelling, but the file here still wins although
    // it matches only when case is ignored.
    dir.write("qv_8x13.fnt", "own font");
    files->set_data_folder(data.str());
    struct Case {
        const char* name;
        uint8_t mode;
        const char* read;  // nullptr: file not found
    };
    // The pics folder exists, so its row ends in file_not_found and not path_not_found. The last
    // two rows ask for write access, which hides the data folder's copy entirely.
    for (const Case& c : {Case{"pixmate.gif", read_only, "installed logo"}, Case{"QV_8X13.FNT", read_only, "own font"},
                          Case{"C:PIXMATE.GIF", read_only, nullptr}, Case{"\\PIXMATE.GIF", read_only, nullptr},
                          Case{"pics/PIXMATE.GIF", read_only, nullptr}, Case{"PIXMATE.GIF", read_write, nullptr},
                          Case{"PIXMATE.GIF", write_only, nullptr}}) {
        SCOPED_TRACE(c.name);
        DosError error{};
        uint16_t handle = files->open(c.name, c.mode, &error);
        if (!c.read) {
            EXPECT_EQ(handle, 0);
            EXPECT_EQ(error, DosError::file_not_found);
            continue;
        }
        ASSERT_NE(handle, 0);
        EXPECT_EQ(read_all(handle), c.read);
        EXPECT_TRUE(files->close(handle, nullptr));
    }
    // Creating and deleting stay in the current directory.
    uint16_t created = files->create("PIXMATE.GIF", 0, nullptr);
    // This makes a new file on the drive, although the data folder already has one of that name.
    ASSERT_NE(created, 0);
    EXPECT_TRUE(files->close(created, nullptr));
    EXPECT_TRUE(files->remove("PIXMATE.GIF", nullptr));
    // The first remove took the created file; the second finds nothing, as remove does not go on
    // to the data folder.
    EXPECT_FALSE(files->remove("PIXMATE.GIF", nullptr));
    EXPECT_EQ(data.read("PIXMATE.GIF"), "installed logo");
}

}  // namespace
