// The video BIOS: mode sets with each adapter's own mode numbers, the BIOS
// data area, pixels, palette registers, DAC blocks, font pointers and the
// adapter's identification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/bios/video_rom.h"
#include "machine/machine.h"
#include "machine/regs.h"
#include "tests/support/test_support.h"

namespace {

using machine::linear;
using machine::Machine;
using machine::Regs;
using testing_support::TestMachine;

// Unused registers go in as zero, which lets the tests below recognise a call that nobody
// answered.
Regs call(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    m.interrupt(0x10, r);
    return r;
}

// For a refused mode the two sizes are not looked at; the text picture's size is expected instead.
struct ModeCase {
    const char* video;
    uint16_t ax, bx;
    bool accepted;
    int width, height;  // of render() when accepted
};

TEST(VideoBios, ModeSetsTakeEachAdaptersOwnNumbers) {
    // Memory decides too: 1024 x 768 in 256 colours takes 786432 bytes and is refused with 512 KB,
    // and in 16 colours it takes 393216 and is refused with 256 KB.
    const ModeCase cases[] = {
        {"vga", 0x0012, 0, true, 640, 480},         {"vga", 0x0013, 0, true, 320, 200},
        {"vga", 0x000D, 0, true, 320, 200},         {"vga", 0x005F, 0, false, 0, 0},
        {"ega", 0x0010, 0, true, 640, 350},         {"ega", 0x0012, 0, false, 0, 0},
        {"ega", 0x0013, 0, false, 0, 0},            {"mcga", 0x0013, 0, true, 320, 200},
        {"mcga", 0x0012, 0, false, 0, 0},           {"cga", 0x0004, 0, true, 320, 200},
        {"cga", 0x0006, 0, true, 640, 200},         {"cga", 0x000D, 0, false, 0, 0},
        {"mda", 0x0004, 0, false, 0, 0},            {"herc", 0x0013, 0, false, 0, 0},
        {"svga:0:1024", 0x6F05, 0x67, true, 640, 480}, {"svga:0:1024", 0x6F05, 0x65, true, 1024, 768},
        {"svga:0:1024", 0x6F05, 0x6A, true, 1024, 768}, {"svga:0:1024", 0x0067, 0, false, 0, 0},
        {"svga:1:1024", 0x005D, 0, true, 1024, 768},   {"svga:2:1024", 0x0037, 0, true, 1024, 768},
        {"svga:3:1024", 0x0063, 0, true, 800, 600},    {"svga:4:1024", 0x007E, 0, true, 640, 400},
        {"svga:5:1024", 0x0062, 0, true, 1024, 768},   {"svga:7:1024", 0x0038, 0, true, 1024, 768},
        {"svga:7:512", 0x0038, 0, false, 0, 0},        {"svga:7:256", 0x0037, 0, false, 0, 0},
        {"svga:8:1024", 0x0037, 0, false, 0, 0},       {"svga:9:1024", 0x0030, 0, true, 800, 600},
        {"svga:10:1024", 0x0074, 0, true, 1024, 768},  {"svga:11:1024", 0x0063, 0, true, 1024, 768},
        {"svga:12:1024", 0x0056, 0, true, 1024, 768},  {"svga:13:1024", 0x0070, 0x20, true, 1024, 768},
        {"svga:13:1024", 0x0070, 0x77, false, 0, 0},   {"svga:14:1024", 0x0062, 0, false, 0, 0},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " AX=" + std::to_string(c.ax) + " BX=" + std::to_string(c.bx));
        TestMachine pc({{"PIXMATE_VIDEO", c.video}});
        Machine& m = pc.machine();
        call(m, c.ax, c.bx);
        // A refused mode must leave the machine in the text mode it started in, so the picture
        // stays 720 x 400, on the colour and monochrome cards alike.
        EXPECT_EQ(!m.shows_text(), c.accepted);
        machine::RgbImage image = m.render();
        EXPECT_EQ(image.width, c.accepted ? c.width : 720);
        EXPECT_EQ(image.height, c.accepted ? c.height : 400);
    }
}

TEST(VideoBios, ModeSetFillsTheBiosDataArea) {
    struct Case {
        const char* video;
        uint8_t mode;
        uint8_t columns, rows, char_height;
        uint16_t page_size, crtc;
    };
    // The rows field is one less than the number of rows: 480 lines of 16 pixel characters make 30
    // rows, stored as 29. Graphics page sizes are the bytes shown, such as 80 * 350 = 28000, while
    // an 80 x 25 text page of 4000 bytes is rounded up to 4096.
    for (Case c : {Case{"vga", 0x03, 80, 24, 16, 4096, 0x3D4}, Case{"vga", 0x12, 80, 29, 16, 38400, 0x3D4},
                   Case{"ega", 0x10, 80, 24, 14, 28000, 0x3D4}, Case{"vga", 0x13, 40, 24, 8, 64000, 0x3D4},
                   Case{"herc", 0x07, 80, 24, 14, 4096, 0x3B4}}) {
        SCOPED_TRACE(std::string(c.video) + " mode " + std::to_string(c.mode));
        TestMachine pc({{"PIXMATE_VIDEO", c.video}});
        Machine& m = pc.machine();
        call(m, c.mode);
        EXPECT_EQ(m.read8(0x449), c.mode);
        EXPECT_EQ(m.read16(0x44A), c.columns);
        EXPECT_EQ(m.read16(0x44C), c.page_size);
        EXPECT_EQ(m.read16(0x463), c.crtc);
        EXPECT_EQ(m.read8(0x484), c.rows);
        EXPECT_EQ(m.read16(0x485), c.char_height);
        Regs r = call(m, 0x0F00);
        EXPECT_EQ(r.al(), c.mode);
        // Function 0Fh has to agree with the data area, since programs use either one.
        EXPECT_EQ(r.ah(), c.columns);
    }
}

TEST(VideoBios, MemoryIsClearedUnlessBit7) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    Machine& m = pc.machine();
    m.write8(0xB8000, 'Q');
    // This is mode 3 with bit 7 set, which asks the BIOS to keep the memory. The request is
    // remembered in bit 7 of 0487h and shows up again in the mode that function 0Fh reports.
    call(m, 0x0083);
    EXPECT_EQ(m.text.at(0, 0).ch, 'Q');
    EXPECT_EQ(m.read8(0x487) & 0x80, 0x80);
    EXPECT_EQ(call(m, 0x0F00).al(), 0x83);
    call(m, 0x0003);
    // Clearing a text mode fills it with blanks, not zero bytes.
    EXPECT_EQ(m.text.at(0, 0).ch, ' ');
    EXPECT_EQ(call(m, 0x0F00).al(), 0x03);
}

TEST(VideoBios, MonochromeCardsTakeEveryTextModeAsMode7) {
    TestMachine pc({{"PIXMATE_VIDEO", "herc"}});
    Machine& m = pc.machine();
    // The engine's Hercules set-up, through the ports.
    m.out8(0x3BF, 0x01);
    m.out8(0x3B8, 0x0A);
    EXPECT_FALSE(m.shows_text());
    call(m, 0x0003);
    EXPECT_TRUE(m.shows_text());
    EXPECT_EQ(m.read8(0x449), 7);
}

TEST(VideoBios, CgaPixelsUseTheInterleave) {
    for (const char* video : {"cga", "vga"}) {
        SCOPED_TRACE(video);
        TestMachine pc({{"PIXMATE_VIDEO", video}});
        Machine& m = pc.machine();
        call(m, 0x0004);
        call(m, 0x0C03, 0, 5, 3);  // colour 3 at (5, 3): odd row, byte 2000h + 80 + 1, bits 5-4
        EXPECT_EQ(m.read8(0xB8000 + 0x2000 + 80 + 1), 0x30);
        EXPECT_EQ(call(m, 0x0D00, 0, 5, 3).al(), 3);
        // Bit 7 of the colour asks for XOR with what is there: 3 ^ 2 leaves 1, which the picture
        // below shows.
        call(m, 0x0C82, 0, 5, 3);  // XOR 2
        EXPECT_EQ(call(m, 0x0D00, 0, 5, 3).al(), 1);
        call(m, 0x0C01, 0, 320, 0);  // off the screen: nothing
        machine::RgbImage image = m.render();
        ASSERT_EQ(image.width, 320);
        // Three bytes a pixel, rows from the top: pixel (5, 3) starts at (3 * 320 + 5) * 3.
        const uint8_t* p = &image.rgb[(3 * 320 + 5) * 3];
        EXPECT_EQ(p[0], 85);  // colour 1 of palette 1, intense: light cyan
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[2], 255);

        call(m, 0x0006);
        call(m, 0x0C01, 0, 639, 199);  // last byte of the odd bank, bit 0
        EXPECT_EQ(m.read8(0xB8000 + 0x2000 + 99 * 80 + 79), 0x01);
        EXPECT_EQ(m.render().rgb.back(), 255);
    }
}

TEST(VideoBios, PixelsInPlanarAndChainedModes) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    Machine& m = pc.machine();
    call(m, 0x0012);
    call(m, 0x0C0B, 0, 9, 479);
    EXPECT_EQ(call(m, 0x0D00, 0, 9, 479).al(), 0x0B);
    // Pixels 8 and 9 share a byte in each plane, so this checks that setting one leaves its
    // neighbour alone.
    EXPECT_EQ(call(m, 0x0D00, 0, 8, 479).al(), 0x00);
    call(m, 0x0013);
    call(m, 0x0CC8, 0, 319, 199);
    // In mode 13h a pixel is one byte at y * 320 + x, and 199 * 320 + 319 = 63999.
    EXPECT_EQ(m.read8(0xA0000 + 63999), 0xC8);
}

TEST(VideoBios, PaletteRegistersAndDacBlocks) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    Machine& m = pc.machine();
    call(m, 0x0012);
    // 64 paragraphs are 1024 bytes, enough for the register table at 0 and the two DAC blocks at
    // 100h and 200h.
    uint16_t seg = m.dos_alloc(64);
    // 1002h: 16 registers and overscan from ES:DX.
    for (uint16_t i = 0; i < 17; ++i) m.write8(linear(seg, i), static_cast<uint8_t>(i == 16 ? 0x07 : 15 - i));
    call(m, 0x1002, 0, 0, 0, seg);
    // The table runs downwards from 15, so register 3 holds 15 - 3 = 12.
    EXPECT_EQ(call(m, 0x1007, 0x0003).bh(), 12);
    EXPECT_EQ(call(m, 0x1008).bh(), 0x07);
    // 1012h: DAC entries 250 to 252, 6 bits each.
    for (uint16_t i = 0; i < 9; ++i) m.write8(linear(seg, static_cast<uint16_t>(0x100 + i)), static_cast<uint8_t>(i * 7));
    call(m, 0x1012, 250, 3, 0x100, seg);
    // 1017h reads them back elsewhere.
    call(m, 0x1017, 250, 3, 0x200, seg);
    // The values run from 0 to 56 and fit the DAC's 6 bits, so they must come back unchanged.
    for (uint16_t i = 0; i < 9; ++i) EXPECT_EQ(m.read8(linear(seg, static_cast<uint16_t>(0x200 + i))), i * 7);
    // Entry 251 is the second triple of the block, bytes 3 to 5: red 3 * 7 = 21 in DH, green 28 in
    // CH and blue 35 in CL.
    Regs one = call(m, 0x1015, 251);
    EXPECT_EQ(one.dh(), 21);
    EXPECT_EQ(one.ch(), 28);
    EXPECT_EQ(one.cl(), 35);

    // The registers reach the picture: colour 0 now shows palette register
    // 0 = 15, DAC entry 15.
    call(m, 0x1010, 15, 0x0201, 0x0300);
    machine::RgbImage image = m.render();
    // DH, CH and CL carried 3, 2 and 1. Widening 6 bits to 8 is a plain times four for values this
    // small. The mode set cleared the memory, so the first pixel has colour 0.
    EXPECT_EQ(image.rgb[0], 3 * 4);
    EXPECT_EQ(image.rgb[1], 2 * 4);
    EXPECT_EQ(image.rgb[2], 1 * 4);
}

TEST(VideoBios, FontPointersGiveTheRomFonts) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    Machine& m = pc.machine();
    struct Case {
        uint8_t bh;
        uint16_t height;
    };
    // BH picks the font and CX returns its height, which is also the number of bytes per
    // character. DL is the last row of the screen, 24, whichever font is asked for.
    for (Case c : {Case{2, 14}, Case{3, 8}, Case{6, 16}}) {
        SCOPED_TRACE(int(c.bh));
        Regs r = call(m, 0x1130, static_cast<uint16_t>(c.bh << 8));
        EXPECT_EQ(r.es, machine::bios::VideoRom::segment);
        EXPECT_EQ(r.cx, c.height);
        EXPECT_EQ(r.dl(), 24);
        // 'A' has set bits, the blank has none.
        int a_bits = 0, blank_bits = 0;
        for (uint16_t row = 0; row < c.height; ++row) {
            // A glyph starts at its code times the height. This counts rows with at least one bit
            // set, not single bits, so the 14 line font needs more than 4 such rows for 'A'.
            a_bits += m.read8(linear(r.es, static_cast<uint16_t>(r.bp + 'A' * c.height + row))) != 0;
            blank_bits += m.read8(linear(r.es, static_cast<uint16_t>(r.bp + ' ' * c.height + row))) != 0;
        }
        EXPECT_GT(a_bits, c.height / 3);
        EXPECT_EQ(blank_bits, 0);
    }
}

TEST(VideoBios, FontsMatchTheConsoleFontAsGunzipReadsIt) {
    // default8x16 is a PSF1 font in code page 437 order: glyph c at 4 + 16c.
    auto font = testing_support::run_program({"/usr/bin/gzip", "-dc", "/usr/share/consolefonts/default8x16.psf.gz"});
    if (font.status != 0) GTEST_SKIP() << "console-data is not installed";
    // The 4 byte header and 256 glyphs of 16 bytes need 4100 bytes; a shorter file would make the
    // lookups below run past the end.
    ASSERT_GE(font.out.size(), 4u + 256 * 16);
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    Machine& m = pc.machine();
    Regs r = call(m, 0x1130, 0x0600);
    for (int ch : {0x41, 0x67, 0xC4, 0xDB, 0x01, 0xE1}) {  // A, g, a line, a block, a face, beta
        for (int row = 0; row < 16; ++row) {
            uint8_t rom = m.read8(linear(r.es, static_cast<uint16_t>(r.bp + ch * 16 + row)));
            EXPECT_EQ(rom, static_cast<uint8_t>(font.out[static_cast<std::size_t>(4 + ch * 16 + row)]))
                << "character " << ch << " row " << row;
        }
    }
}

TEST(VideoBios, IdentifiesTheAdapter) {
    struct Case {
        const char* video;
        int combination;  // -1: no answer
        bool ega_info;
    };
    for (Case c : {Case{"svga", 0x08, true}, Case{"vga", 0x08, true}, Case{"mcga", 0x0C, false},
                   Case{"ega", 0x04, true}, Case{"cga", 0x02, false}, Case{"mda", 0x01, false},
                   Case{"herc", 0x01, false}, Case{"none", -1, false}}) {
        SCOPED_TRACE(c.video);
        TestMachine pc({{"PIXMATE_VIDEO", c.video}});
        Machine& m = pc.machine();
        Regs r = call(m, 0x1A00);
        // A BIOS that knows the call puts 1Ah in AL; otherwise AL keeps the zero it was sent.
        EXPECT_EQ(r.al(), c.combination < 0 ? 0x00 : 0x1A);
        if (c.combination >= 0) {
            EXPECT_EQ(r.bl(), c.combination);
        }
        r = call(m, 0x1200, 0x0010);
        // BL goes in as 10h and an answer replaces it, so finding 10h again means that this
        // adapter doesn't know the call.
        EXPECT_EQ(r.bl() != 0x10, c.ega_info);
        if (c.ega_info) {
            EXPECT_EQ(r.cl(), 0x09);
        }
    }
}

TEST(VideoBios, ChipsetBiosFunctionsAnswerOnlyOnTheirChipset) {
    TestMachine v7({{"PIXMATE_VIDEO", "svga:0:1024"}});
    // 5637h is the letters "V7" in ASCII.
    EXPECT_EQ(call(v7.machine(), 0x6F00).bx, 0x5637);
    Regs r = call(v7.machine(), 0x6F07);
    EXPECT_EQ(r.al(), 0x6F);
    // The low seven bits of AH count blocks of 256 KB, so 1024 KB gives 4.
    EXPECT_EQ(r.ah() & 0x7F, 4);
    TestMachine everex({{"PIXMATE_VIDEO", "svga:8:512"}});
    r = call(everex.machine(), 0x7000);
    EXPECT_EQ(r.al(), 0x70);
    // Bits 7-6 hold the number of 256 KB blocks less one, so 512 KB is stored as 1.
    EXPECT_EQ((r.ch() >> 6) + 1, 2);
    TestMachine chips({{"PIXMATE_VIDEO", "svga:9:1024"}});
    r = call(chips.machine(), 0x5F00);
    EXPECT_EQ(r.al(), 0x5F);
    // BH is a size code here, not a block count: 1024 KB gives 2, where a count of 256 KB blocks
    // would be 4.
    EXPECT_EQ(r.bh() + 1, 3);
    TestMachine plain({{"PIXMATE_VIDEO", "vga"}});
    // These registers were sent as zero and come back so, since a plain VGA has none of the
    // chipset functions.
    EXPECT_EQ(call(plain.machine(), 0x6F00).bx, 0);
    EXPECT_EQ(call(plain.machine(), 0x7000).al(), 0x00);
}

}  // namespace

namespace {

TEST(VideoBios, NonsenseCallsAndPortWritesAreHarmless) {
    for (const char* video : {"none", "mda", "herc", "cga", "ega", "mcga", "vga", "svga:0:256", "svga:9:1024",
                              "svga:14:4096"}) {
        SCOPED_TRACE(video);
        TestMachine pc({{"PIXMATE_VIDEO", video}});
        Machine& m = pc.machine();
        // The counter is wider than a port number; a 16 bit one would wrap from FFFFh to 0 and the
        // loop would not end.
        for (uint32_t port = 0; port <= 0xFFFF; ++port) {
            m.out8(static_cast<uint16_t>(port), static_cast<uint8_t>(port * 37));
            m.in8(static_cast<uint16_t>(port));
        }
        for (int ah = 0; ah < 256; ++ah)
            for (uint16_t al : {0x00, 0x02, 0x05, 0x12, 0x17, 0x30, 0xFF}) {
                Regs r;
                r.ax = static_cast<uint16_t>(ah << 8 | al);
                // All ones puts coordinates, counts and pointers at their extremes, so block
                // functions are asked for FFFFh entries at the very top of the address space.
                r.bx = r.cx = r.dx = r.bp = r.di = 0xFFFF;
                r.es = 0xFFFF;
                m.interrupt(0x10, r);
            }
        machine::RgbImage image = m.render();
        // Which mode is left after all this doesn't matter, but the picture must still have three
        // bytes for each pixel of the size it claims.
        EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width) * image.height * 3);
        // Starting 16 bytes below A000h, this run covers the end of RAM, both graphics and text
        // windows, and most of the segment from C000h, ending before CFFF0h.
        std::vector<uint8_t> block(0x30000, 0x5A);
        m.write_block(0x9FFF0, block.data(), block.size());
        m.read_block(0x9FFF0, block.data(), block.size());
    }
    // Interrupts nobody answers leave the registers alone.
    TestMachine pc;
    Regs r;
    r.ax = 0x1234;
    pc->interrupt(0x99, r);
    EXPECT_EQ(r.ax, 0x1234);
}

}  // namespace
