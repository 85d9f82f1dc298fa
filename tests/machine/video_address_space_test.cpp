// The real-mode address space and the conventional memory handed to BIOS calls.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "tests/support/test_support.h"

namespace {

using machine::linear;
using testing_support::TestMachine;

TEST(VideoAddressSpace, RegionsAnswerAsTheHardwareWould) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    machine::Machine& m = pc.machine();

    m.write16(0x9FFFE, 0xBEEF);  // the last word of conventional memory
    EXPECT_EQ(m.read16(0x9FFFE), 0xBEEF);

    // The video BIOS ROM: signature, and it takes no writes.
    EXPECT_EQ(m.read16(linear(0xC000, 0)), 0xAA55);
    m.write8(linear(0xC000, 0), 0x12);
    EXPECT_EQ(m.read8(linear(0xC000, 0)), 0x55);
    EXPECT_EQ(m.read8(0xFFFFE), 0xFC);  // model byte of the system ROM

    // Nothing between the ROMs, nothing beyond 1 MiB; a word across the end.
    EXPECT_EQ(m.read8(0xD0000), 0xFF);
    m.write8(0x100000, 1);
    EXPECT_EQ(m.read8(0x100000), 0xFF);
    EXPECT_EQ(m.read16(0xFFFFF), 0xFFFF);

    // In text mode the window at A000h is not decoded.
    m.write8(0xA0000, 0x42);
    EXPECT_EQ(m.read8(0xA0000), 0xFF);
}

TEST(VideoAddressSpace, TextPageIsTheMemoryAtB800OrB000) {
    struct Case {
        const char* video;
        uint32_t page;
    };
    for (Case c : {Case{"vga", 0xB8000}, Case{"ega", 0xB8000}, Case{"cga", 0xB8000}, Case{"mcga", 0xB8000},
                   Case{"mda", 0xB0000}, Case{"herc", 0xB0000}}) {
        SCOPED_TRACE(c.video);
        TestMachine pc({{"PIXMATE_VIDEO", c.video}});
        machine::Machine& m = pc.machine();
        m.write16(c.page + (24 * 80 + 79) * 2, 0x1F41);
        EXPECT_EQ(m.text.at(24, 79).ch, 'A');
        EXPECT_EQ(m.text.at(24, 79).attr, 0x1F);
        m.text.at(0, 1) = machine::Cell{'Z', 0x70};
        EXPECT_EQ(m.read16(c.page + 2), 0x705A);
        EXPECT_TRUE(m.shows_text());
    }
}

TEST(VideoAddressSpace, BlocksCrossRegionsAndStopAtTheEnd) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    machine::Machine& m = pc.machine();
    std::vector<uint8_t> data(64);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);

    // The last 32 bytes of RAM and the first 32 of the (undecoded) A000h window.
    m.write_block(0x9FFE0, data.data(), data.size());
    std::vector<uint8_t> back(64, 0);
    m.read_block(0x9FFE0, back.data(), back.size());
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(back[i], data[i]);
    for (std::size_t i = 32; i < 64; ++i) EXPECT_EQ(back[i], 0xFF);

    // A run past 1 MiB is cut there.
    m.write_block(0xFFFF0, data.data(), data.size());
    m.read_block(0xFFFF0, back.data(), back.size());
    EXPECT_EQ(back[63], 0xFF);
}

TEST(VideoAddressSpace, DosArenaHandsOutAndTakesBackParagraphs) {
    TestMachine pc;
    machine::Machine& m = pc.machine();
    uint16_t a = m.dos_alloc(0x100);
    uint16_t b = m.dos_alloc(0x100);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_GE(b, a + 0x100);
    m.dos_free(a);
    EXPECT_EQ(m.dos_alloc(0x80), a);  // first fit reuses the hole
    EXPECT_EQ(m.dos_alloc(0xFFFF), 0);
    EXPECT_EQ(m.dos_alloc(0), 0);
    m.dos_free(0x1234);  // not a block: ignored
    uint16_t c = m.dos_alloc(0x80);
    EXPECT_EQ(c, a + 0x80);
}

}  // namespace
