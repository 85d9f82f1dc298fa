// Each chipset's bank switch, written the way the engine writes it, selects
// the right 64 KiB of video memory behind the window at A000h.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/regs.h"
#include "machine/video/video_card.h"
#include "tests/support/test_support.h"

namespace {

using machine::Machine;
using machine::Regs;
using testing_support::TestMachine;

// Makes a video BIOS call for its effect alone; the registers that come back are dropped.
void call(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    m.interrupt(0x10, r);
}

// The index must be written first, since the data port reaches whichever register was selected
// last.
void indexed(Machine& m, uint16_t port, uint8_t index, uint8_t value) {
    m.out8(port, index);
    m.out8(static_cast<uint16_t>(port + 1), value);
}

// Leaves its index selected. Used inside the arguments of indexed(), it runs before that
// function's own writes, which then select the register again.
uint8_t read_indexed(Machine& m, uint16_t port, uint8_t index) {
    m.out8(port, index);
    return m.in8(static_cast<uint16_t>(port + 1));
}

// The miscellaneous output register is read at 3CCh but written at 3C2h. The other bits are
// carried over because they hold the clock, sync and port address choices of the current mode.
void set_misc_bit5(Machine& m, bool on) {
    uint8_t misc = m.in8(0x3CC);
    m.out8(0x3C2, static_cast<uint8_t>((misc & ~0x20) | (on ? 0x20 : 0)));
}

// The bank routines, n in 64 KiB units.
void select_bank(Machine& m, int code, int n) {
    auto b = static_cast<uint8_t>(n);
    switch (code) {
        case 0:
            indexed(m, 0x3C4, 0x06, 0xEA);
            indexed(m, 0x3C4, 0xF9, b & 1);
            // The bank is spread over three registers: bit 0 went to F9h, bits 3-2 go here twice,
            // in bits 3-2 and again in 1-0, and bit 1 goes to the miscellaneous register. Bank 12
            // would put 0Fh in the low half.
            indexed(m, 0x3C4, 0xF6,
                    static_cast<uint8_t>((read_indexed(m, 0x3C4, 0xF6) & 0xF0) | (b & 0x0C) | ((b & 0x0C) >> 2)));
            set_misc_bit5(m, b & 2);
            break;
        case 1:
            indexed(m, 0x3CE, 0x0F, 0x05);
            // Sixteen steps make one 64 KiB bank, so the register counts in 4 KiB units; bank 3 is
            // written as 48.
            indexed(m, 0x3CE, 0x09, static_cast<uint8_t>(b * 16));
            break;
        // The shift binds tighter than the ors, so the bank lands in bits 5-3 and in bits 2-0:
        // bank 3 gives 40h | 18h | 03h = 5Bh.
        case 2: m.out8(0x3CD, static_cast<uint8_t>(0x40 | (b & 7) << 3 | (b & 7))); break;
        case 3:
            // Keeps bits 7-5 and bit 0 and puts the bank in bits 4-1, so bank 3 adds 06h.
            indexed(m, 0x1CE, 0xB2, static_cast<uint8_t>((read_indexed(m, 0x1CE, 0xB2) & 0xE1) | (b << 1)));
            break;
        case 4: indexed(m, 0x3C4, 0x06, static_cast<uint8_t>(0x40 | b << 3 | b)); break;
        case 5:
        case 13:
            indexed(m, 0x3CE, 0x06, static_cast<uint8_t>(read_indexed(m, 0x3CE, 0x06) | 0x04));
            // The value read is thrown away; the read is made for its effect on the card and has
            // to come before the bank is written to 0Eh.
            read_indexed(m, 0x3C4, 0x0B);
            // Bit 1 of the bank is written inverted: bank 0 is sent as 2, and bank 3 as 1.
            indexed(m, 0x3C4, 0x0E, static_cast<uint8_t>(b ^ 2));
            break;
        case 7:
            m.out8(0x3BF, 0x03);
            m.out8(0x3D8, 0xA0);
            // Multiplying by 17 copies the low four bits into both halves, so bank 3 is written as
            // 33h.
            m.out8(0x3CD, static_cast<uint8_t>((b & 15) * 17));
            break;
        case 8:
            indexed(m, 0x3C4, 0x08, static_cast<uint8_t>((read_indexed(m, 0x3C4, 0x08) & 0x7F) | (b & 1) << 7));
            // Bank bit 1 is inverted here, so banks 0 and 1 set the miscellaneous bit and banks 2
            // and 3 clear it.
            set_misc_bit5(m, !(b & 2));
            break;
        case 9:
            m.out8(0x46E8, 0x1E);
            m.out8(0x103, 0x80);
            m.out8(0x46E8, 0x0E);
            // Four steps make 64 KiB, so this register counts in 16 KiB units.
            indexed(m, 0x3D6, 0x10, static_cast<uint8_t>(b * 4));
            break;
        case 10:
            indexed(m, 0x3CE, 0x0F, 0x20);
            // The lowest bank bit goes to the miscellaneous register and the rest into the low
            // three bits of 3D0h; bank 3 sets the bit here and writes 1 there.
            set_misc_bit5(m, b & 1);
            m.out8(0x3CF, 0x00);
            m.out8(0x3D0, static_cast<uint8_t>((m.in8(0x3D0) & 0xF8) | (b >> 1)));
            break;
        case 11:
            indexed(m, 0x3CE, 0x0F, 0x20);
            indexed(m, 0x3CE, 0x0D, static_cast<uint8_t>(b | b << 4));
            break;
        case 12: m.out8(0x3DF, static_cast<uint8_t>((b & 15) * 17)); break;
        case 14:
            // Windows A and B are both moved, so reads and writes reach the same bank whichever
            // window serves them.
            call(m, 0x4F05, 0, static_cast<uint16_t>(n));
            call(m, 0x4F05, 1, static_cast<uint16_t>(n));
            break;
        default: break;
    }
}

struct Chipset {
    int code;
    uint16_t ax, bx;  // the BIOS call that sets 640 x 480 in 256 colours
};

const std::vector<Chipset> chipsets{
    {0, 0x6F05, 0x67}, {1, 0x005F, 0},  {2, 0x002E, 0},   {3, 0x0062, 0},  {4, 0x005C, 0},
    {5, 0x005D, 0},    {7, 0x002E, 0},  {8, 0x002E, 0},   {9, 0x0079, 0},  {10, 0x0061, 0},
    {11, 0x0061, 0},   {12, 0x0053, 0}, {13, 0x0070, 0x30}, {14, 0x4F02, 0x101},
};

TEST(VideoBanks, EachChipsetsSequenceSelectsItsBank) {
    for (const Chipset& c : chipsets) {
        SCOPED_TRACE("chipset " + std::to_string(c.code));
        TestMachine pc({{"PIXMATE_VIDEO", "svga:" + std::to_string(c.code) + ":1024"}});
        Machine& m = pc.machine();
        call(m, c.ax, c.bx);
        const auto& memory = m.video_card().vga()->memory();
        // The order isn't ascending, so going from 3 to 1 and from 2 to 0 also checks that bits of
        // the previous bank are cleared.
        for (int bank : {3, 1, 2, 0}) {
            select_bank(m, c.code, bank);
            m.write8(0xA1234, static_cast<uint8_t>(0x10 + bank));
            // Looks into video memory directly, past the window: bank 3 must have put 13h at
            // 31234h. The read through the window that follows then checks the read bank as well.
            EXPECT_EQ(memory.read_packed(static_cast<uint32_t>(bank) * 0x10000 + 0x1234), 0x10 + bank) << bank;
            EXPECT_EQ(m.read8(0xA1234), 0x10 + bank);
        }
    }
}

TEST(VideoBanks, RowAcrossABankBoundaryRendersWhole) {
    // Row 102 of 640 x 480 starts at 65280: 256 bytes in bank 0, the rest in bank 1.
    const int row = 102;
    const uint32_t start = row * 640;
    for (const Chipset& c : chipsets) {
        SCOPED_TRACE("chipset " + std::to_string(c.code));
        TestMachine pc({{"PIXMATE_VIDEO", "svga:" + std::to_string(c.code) + ":1024"}});
        Machine& m = pc.machine();
        call(m, c.ax, c.bx);
        std::vector<uint8_t> line(640);
        for (std::size_t x = 0; x < line.size(); ++x) line[x] = static_cast<uint8_t>(x % 16);
        // The start is FF00h, which leaves 100h = 256 bytes before the window ends; the remaining
        // 384 pixels go to the start of bank 1.
        std::size_t first = 0x10000 - (start & 0xFFFF);
        select_bank(m, c.code, 0);
        m.write_block(0xA0000 + (start & 0xFFFF), line.data(), first);
        select_bank(m, c.code, 1);
        m.write_block(0xA0000, line.data() + first, line.size() - first);
        machine::RgbImage image = m.render();
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        for (int x : {0, 255, 256, 639}) {
            // Colours 0-15 of the mode's default DAC: the 16 standard colours.
            uint8_t red = image.rgb[(static_cast<std::size_t>(row) * 640 + static_cast<std::size_t>(x)) * 3];
            int colour = x % 16;
            // Red is 170 when bit 2 is set, plus 85 for the intensity bit. Columns 255 and 256 are
            // colours 15 and 0, so red drops from 255 to 0 exactly at the bank boundary.
            int expected = (colour & 4 ? 170 : 0) + (colour & 8 ? 85 : 0);
            EXPECT_EQ(red, expected) << "x=" << x;
        }
    }
}

TEST(VideoBanks, PlainVgaIgnoresChipsetPorts) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    Machine& m = pc.machine();
    call(m, 0x0013);
    m.out8(0x3CD, 0x11);
    indexed(m, 0x3CE, 0x0F, 0x05);
    indexed(m, 0x3CE, 0x09, 0x10);
    // Had one of the writes above moved a bank, this byte would land elsewhere than at 10h.
    m.write8(0xA0010, 0x77);
    EXPECT_EQ(m.video_card().vga()->memory().read_packed(0x10), 0x77);
    EXPECT_EQ(m.in8(0x3CD), 0xFF);
    EXPECT_EQ(read_indexed(m, 0x3CE, 0x09), 0xFF);
}

TEST(VideoBanks, Mode31RowsFrom512AreInBank1) {
    // ET4000 mode 37h: 1024 x 768 in 16 colours, 128 bytes a row per plane.
    TestMachine pc({{"PIXMATE_VIDEO", "svga:7:1024"}});
    Machine& m = pc.machine();
    call(m, 0x0037);
    // Enables all four planes, so each bit written below becomes colour 15, which is white.
    indexed(m, 0x3C4, 0x02, 0x0F);
    for (int row : {511, 512, 767}) {
        int bank = row >= 512 ? 1 : 0;
        select_bank(m, 7, bank);
        // Row 512 starts at 512 * 128 = 65536, the first byte of bank 1. Byte 127 of a row holds
        // pixels 1016 to 1023 and its bit 0 is the last, so pixel 1022 must stay black.
        m.write8(0xA0000 + static_cast<uint32_t>(row * 128 - bank * 0x10000) + 127, 0x01);
    }
    machine::RgbImage image = m.render();
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 768);
    for (int row : {511, 512, 767}) {
        EXPECT_EQ(image.rgb[(static_cast<std::size_t>(row) * 1024 + 1023) * 3], 255) << row;
        EXPECT_EQ(image.rgb[(static_cast<std::size_t>(row) * 1024 + 1022) * 3], 0) << row;
    }
}

}  // namespace
