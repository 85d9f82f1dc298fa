/*
 * Checks file reads through a window, output to the printer or a file, and the Esc test on the
 * keyboard, all on an emulated machine. A window set before a file is opened makes its start act
 * as position 0 and its end as the end of the file. Output goes to one current device, so each job
 * resets the name and opens it before writing. The bytes are then compared with what arrived in
 * the machine's folder.
 */
#include "engine/base/file_window.h"
#include "engine/base/dos_files.h"
#include "engine/base/output_device.h"
#include "engine/base/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

std::string numbered_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    // As 7 is odd, i * 7 alone repeats every 256 bytes. Adding the block number makes positions
    // 256 apart differ: byte 0 is 0 and byte 256 is 1.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
    return bytes;
}

class FileWindowTest : public ::testing::Test {
protected:
    // Runs after all members are constructed, so the content is ready although it is declared
    // after the machine.
    void SetUp() override { pc.dir().write("DATA.BIN", content); }
    TestMachine pc;
    std::string content = numbered_bytes(3000);
};

TEST_F(FileWindowTest, WindowToTheEndStartsAtItsStart) {
    // A length of -1 lets the window run to the end of the file.
    ASSERT_TRUE(set_window(1000, -1));
    FileHandle file(open_read("C:\\DATA.BIN"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file_tell(file.get()), 0);
    char byte = 0;
    ASSERT_EQ(file_read(&byte, 1, 1, file.get()), 1u);
    EXPECT_EQ(byte, content[1000]);
    ASSERT_TRUE(file_seek(file.get(), -10, SeekOrigin::from_end));
    // The seek lands on byte 2990 of the file, which is position 1990 counted from the window's
    // start.
    EXPECT_EQ(file_tell(file.get()), 3000 - 10 - 1000);
    ASSERT_EQ(file_read(&byte, 1, 1, file.get()), 1u);
    EXPECT_EQ(byte, content[2990]);
}

TEST_F(FileWindowTest, WindowWithALengthEndsThere) {
    ASSERT_TRUE(set_window(1000, 500));
    FileHandle file(open_read("data.bin"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file_seek(file.get(), -10, SeekOrigin::from_end));
    // The window covers bytes 1000 to 1499, so ten before its end is position 490, byte 1490 of
    // the file.
    EXPECT_EQ(file_tell(file.get()), 490);
    char byte = 0;
    ASSERT_EQ(file_read(&byte, 1, 1, file.get()), 1u);
    EXPECT_EQ(byte, content[1490]);
    ASSERT_TRUE(file_seek(file.get(), 5, SeekOrigin::from_start));
    ASSERT_EQ(file_read(&byte, 1, 1, file.get()), 1u);
    EXPECT_EQ(byte, content[1005]);
}

TEST_F(FileWindowTest, ZeroLengthIsRefusedAndOffLeavesTheWholeFile) {
    EXPECT_FALSE(set_window(1000, 0));
    EXPECT_FALSE(file_window().on);
    ASSERT_TRUE(set_window(1000, 500));
    window_off();
    FileHandle file(open_read("DATA.BIN"));
    char byte = 0;
    ASSERT_EQ(file_read(&byte, 1, 1, file.get()), 1u);
    EXPECT_EQ(byte, content[0]);
    // Switching the window off keeps its bounds, so switching it on again restores the same start.
    window_on();
    EXPECT_EQ(file_window().start, 1000);
}

TEST_F(FileWindowTest, MissingFilesAndBadHandlesGiveZero) {
    EXPECT_EQ(open_read("NOSUCH.GIF"), 0);
    char byte = 0;
    EXPECT_EQ(file_read(&byte, 1, 1, 99), 0u);
    EXPECT_EQ(file_tell(99), -1);
    EXPECT_FALSE(file_seek(99, 0, SeekOrigin::from_start));
    uint16_t none = 0;
    file_close(none);
    EXPECT_EQ(none, 0);
}

TEST(OutputDevice, StandardPrinterAndCaseOfItsName) {
    TestMachine pc;
    EXPECT_EQ(current_output_name(), "");
    EXPECT_EQ(current_output_handle(), standard_printer_handle);
    ASSERT_TRUE(output_open("prn"));
    EXPECT_EQ(current_output_handle(), standard_printer_handle);
    ASSERT_TRUE(output_open("PRN"));
    EXPECT_EQ(current_output_name(), "PRN");
    EXPECT_EQ(current_output_handle(), standard_printer_handle);
}

TEST(OutputDevice, BytesReachTheDeviceExactly) {
    TestMachine pc;
    ASSERT_TRUE(output_open("prn"));
    output_raw(true);
    // The length is given because the text contains a zero byte, which would otherwise end it.
    EXPECT_EQ(output_write("\x1B\0E", 3), 3u);
    output_write("x\r\n");
    // In DOS text handling this byte marks the end of the data; raw mode has to let it through.
    output_byte(0x1A);
    output_byte(0x0C);
    output_flush_network();
    EXPECT_EQ(pc.dir().read("PRN.OUT"), std::string("\x1B\0Ex\r\n\x1A\x0C", 8));
}

TEST(OutputDevice, AFileIsCreatedAnewByEachJob) {
    TestMachine pc;
    // The second text is shorter, so leftovers of the first would show if the file were not
    // emptied.
    for (const char* text : {"first job", "second"}) {
        output_name_reset();
        ASSERT_TRUE(output_open("C:\\OUT.PCL"));
        EXPECT_GT(current_output_handle(), standard_printer_handle);
        output_write(text);
        output_reset();
        EXPECT_EQ(current_output_name(), "prn");
        EXPECT_EQ(pc.dir().read("OUT.PCL"), text);
    }
}

TEST(OutputDevice, FailedOpenIsRetriedByTheNextJob) {
    TestMachine pc;
    EXPECT_FALSE(output_open("C:\\NOFOLDER\\OUT.PCL"));
    EXPECT_EQ(current_output_handle(), -1);
    // With no open output the write goes nowhere, and it must not spoil the next open.
    output_write("lost");
    output_name_reset();
    ASSERT_TRUE(output_open("prn"));
    EXPECT_EQ(current_output_handle(), standard_printer_handle);
}

TEST(Keyboard, EscIsTakenOtherKeysStay) {
    TestMachine pc;
    EXPECT_FALSE(esc_pressed());
    pc->keyboard.put({'a', 0x1E});
    EXPECT_FALSE(esc_pressed());
    EXPECT_EQ(pc->keyboard.count(), 1u);
    // Removes the waiting letter, so that Esc is the next key in the buffer.
    pc->keyboard.flush();
    pc->keyboard.put({0x1B, 0x01});
    EXPECT_TRUE(esc_pressed());
    EXPECT_TRUE(pc->keyboard.empty());
    // A key without a character has ASCII code 0 and is known only by its scan code.
    pc->keyboard.put({0, 0x44});
    KeyPress key = read_key();
    EXPECT_EQ(key.ascii, 0);
    EXPECT_EQ(key.scan, 0x44);
}

}  // namespace
}  // namespace engine
