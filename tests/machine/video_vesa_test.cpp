// The VESA BIOS extension's answers and what its modes show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/bios/video_bios.h"
#include "machine/machine.h"
#include "machine/regs.h"
#include "machine/video/video_card.h"
#include "tests/support/test_support.h"

namespace {

using machine::linear;
using machine::Machine;
using machine::Regs;
using testing_support::TestMachine;

// Checks the VESA calls of interrupt 10h by the registers that come back, the blocks written to
// DOS memory and the pixels render() gives. vesa() makes one call with DI 0, so an answer block
// starts at offset 0 of the segment passed in ES, and Buffer reads its fields at the same offsets.
// mode_list() follows the pointer in such a block, so 4F00h has to come first. The later tests set
// a mode before they move windows, write at A0000h and render.
struct Buffer {
    Machine& m;
    uint16_t segment;
    uint8_t u8(uint16_t at) const { return m.read8(linear(segment, at)); }
    uint16_t u16(uint16_t at) const { return m.read16(linear(segment, at)); }
};

// AX tells the outcome: 004Fh is success, 014Fh a failed call, and AX unchanged means that nobody
// provides the function.
Regs vesa(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    r.di = 0;
    m.interrupt(0x10, r);
    return r;
}

// The block holds a far pointer, offset at 14 and segment at 16, to words ending in FFFFh. The
// limit of 64 stops the loop if the end mark is missing.
std::vector<uint16_t> mode_list(Machine& m, uint16_t segment) {
    Buffer info{m, segment};
    uint32_t list = linear(info.u16(16), info.u16(14));
    std::vector<uint16_t> modes;
    for (uint32_t at = list; m.read16(at) != 0xFFFF && modes.size() < 64; at += 2) modes.push_back(m.read16(at));
    return modes;
}

TEST(VideoVesa, ControllerInformationListsTheModesTheMemoryAllows) {
    struct Case {
        std::string kb;
        uint16_t memory_64k;
        // 1024 x 768 at 3 bytes a pixel takes 2,359,296 bytes: too much for 1 MiB, within 4 MiB.
        bool has_118;
        // At one byte a pixel the same size takes 786,432 bytes, which 1 MiB holds and 512 KiB
        // does not.
        bool has_105;
    };
    for (Case c : {Case{"512", 8, false, false}, Case{"1024", 16, false, true}, Case{"4096", 64, true, true}}) {
        SCOPED_TRACE(c.kb);
        TestMachine pc({{"PIXMATE_VIDEO", "svga:14:" + c.kb}});
        Machine& m = pc.machine();
        uint16_t segment = m.dos_alloc(17);
        Regs r = vesa(m, 0x4F00, 0, 0, 0, segment);
        EXPECT_EQ(r.ax, 0x004F);
        Buffer info{m, segment};
        EXPECT_EQ(std::string({char(info.u8(0)), char(info.u8(1)), char(info.u8(2)), char(info.u8(3))}), "VESA");
        EXPECT_EQ(info.u16(4), 0x0102);
        EXPECT_EQ(info.u16(18), c.memory_64k);
        std::vector<uint16_t> modes = mode_list(m, segment);
        auto has = [&](uint16_t mode) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); };
        EXPECT_TRUE(has(0x101));
        EXPECT_EQ(has(0x105), c.has_105);
        EXPECT_EQ(has(0x118), c.has_118);
        // Every listed mode says it is supported.
        for (uint16_t mode : modes) EXPECT_EQ(vesa(m, 0x4F01, 0, mode, 0, segment).ax, 0x004F);
    }
}

TEST(VideoVesa, ModeInformation) {
    struct Case {
        uint16_t mode;
        uint16_t bytes_per_line, width, height;
        uint8_t bits, model;
        uint8_t red_position, green_position, blue_position;
    };
    TestMachine pc({{"PIXMATE_VIDEO", "svga:14:4096"}});
    Machine& m = pc.machine();
    uint16_t segment = m.dos_alloc(16);
    // Bytes per line follow from the depth: 1024 / 8 = 128 in each plane for 104h, 640 * 2 = 1280
    // for 15 bits, 640 * 3 = 1920 for 24. Model 3 is planar, 4 packed, 6 direct colour.
    for (Case c : {Case{0x101, 640, 640, 480, 8, 4, 0, 0, 0}, Case{0x104, 128, 1024, 768, 4, 3, 0, 0, 0},
                   Case{0x110, 1280, 640, 480, 15, 6, 10, 5, 0}, Case{0x112, 1920, 640, 480, 24, 6, 16, 8, 0},
                   Case{0x118, 3072, 1024, 768, 24, 6, 16, 8, 0}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(vesa(m, 0x4F01, 0, c.mode, 0, segment).ax, 0x004F);
        Buffer info{m, segment};
        EXPECT_EQ(info.u16(0) & 1, 1);
        EXPECT_EQ(info.u8(2) & 0x03, 0x03);  // window A exists, readable
        EXPECT_EQ(info.u8(3) & 0x05, 0x05);  // window B exists, writable
        EXPECT_EQ(info.u16(4), 64);
        EXPECT_EQ(info.u16(6), 64);
        EXPECT_EQ(info.u16(8), 0xA000);
        EXPECT_EQ(info.u16(16), c.bytes_per_line);
        EXPECT_EQ(info.u16(18), c.width);
        EXPECT_EQ(info.u16(20), c.height);
        EXPECT_EQ(info.u8(25), c.bits);
        EXPECT_EQ(info.u8(27), c.model);
        EXPECT_EQ(info.u8(32), c.red_position);
        EXPECT_EQ(info.u8(34), c.green_position);
        EXPECT_EQ(info.u8(36), c.blue_position);
    }
    EXPECT_EQ(vesa(m, 0x4F01, 0, 0x107, 0, segment).ax, 0x014F);  // 1280 x 1024: not a mode here
}

TEST(VideoVesa, SetModeAndWindows) {
    TestMachine pc({{"PIXMATE_VIDEO", "svga:14:1024"}});
    Machine& m = pc.machine();
    EXPECT_EQ(vesa(m, 0x4F02, 0x118).ax, 0x014F);  // needs 4 MB
    EXPECT_TRUE(m.shows_text());
    // 101h itself would fit in this memory; bit 14, the request for a linear frame buffer, is what
    // gets refused.
    EXPECT_EQ(vesa(m, 0x4F02, 0x4101).ax, 0x014F);  // no linear frame buffer
    EXPECT_EQ(vesa(m, 0x4F02, 0x105).ax, 0x004F);
    EXPECT_FALSE(m.shows_text());
    EXPECT_EQ(vesa(m, 0x4F03).bx, 0x105);

    // 4 KiB granularity: position 16 is 64 KiB. Reads go through window A,
    // writes through window B.
    m.video_bios().set_window_granularity_kb(4);
    // BL picks the window; BH 0 sets its position from DX, 1 reads it back. Window B at 32 * 4 KiB
    // starts at 20000h and window A at 10000h, so the byte written below lands at 20005h and
    // cannot be read back until A moves there too.
    EXPECT_EQ(vesa(m, 0x4F05, 0x0001, 0, 32).ax, 0x004F);
    EXPECT_EQ(vesa(m, 0x4F05, 0x0000, 0, 16).ax, 0x004F);
    EXPECT_EQ(vesa(m, 0x4F05, 0x0100).dx, 16);
    EXPECT_EQ(vesa(m, 0x4F05, 0x0101).dx, 32);
    m.write8(0xA0005, 0x99);
    const auto& memory = m.video_card().vga()->memory();
    EXPECT_EQ(memory.read_packed(0x20005), 0x99);
    EXPECT_NE(m.read8(0xA0005), 0x99);
    EXPECT_EQ(vesa(m, 0x4F05, 0x0000, 0, 32).ax, 0x004F);
    EXPECT_EQ(m.read8(0xA0005), 0x99);

    EXPECT_EQ(vesa(m, 0x4F05, 0x0002, 0, 0).ax, 0x014F);       // no window C
    EXPECT_EQ(vesa(m, 0x4F05, 0x0000, 0, 0xFFFF).ax, 0x014F);  // beyond the memory
    EXPECT_EQ(vesa(m, 0x4F04).ax, 0x4F04);                     // not provided: unchanged

    // A standard mode through 4F02h.
    EXPECT_EQ(vesa(m, 0x4F02, 0x0003).ax, 0x004F);
    EXPECT_TRUE(m.shows_text());
}

TEST(VideoVesa, DirectColourModesRender) {
    TestMachine pc({{"PIXMATE_VIDEO", "svga:14:1024"}});
    Machine& m = pc.machine();

    ASSERT_EQ(vesa(m, 0x4F02, 0x110).ax, 0x004F);
    // Row 1 of 640 x 480 x 15: pixel (1, 1) at byte 1282; red 31, green 16, blue 1.
    m.write16(0xA0000 + 1282, static_cast<uint16_t>(31 << 10 | 16 << 5 | 1));
    machine::RgbImage image = m.render();
    ASSERT_EQ(image.width, 640);
    const uint8_t* p = &image.rgb[(640 + 1) * 3];
    EXPECT_EQ(p[0], 255);
    // Five bits widen to eight as v * 8 + v / 4: 31 gives 255, 16 gives 132, 1 gives 8.
    EXPECT_EQ(p[1], 16 * 8 + 16 / 4);
    EXPECT_EQ(p[2], 8);

    ASSERT_EQ(vesa(m, 0x4F02, 0x112).ax, 0x004F);
    // Pixel (2, 100) at 100 * 1920 + 6 = 192006: bank 2, offset 60934; bytes blue, green, red.
    vesa(m, 0x4F05, 0, 0, 2);
    // The write goes through window B, so it has to move as well. Position 2 at 64 KiB granularity
    // is 131072, and 192006 - 131072 = 60934.
    vesa(m, 0x4F05, 1, 0, 2);
    const uint8_t bgr[] = {0x11, 0x22, 0x33};
    m.write_block(0xA0000 + 60934, bgr, 3);
    image = m.render();
    p = &image.rgb[(100 * 640 + 2) * 3];
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
}

TEST(VideoVesa, OnlyTheVesaAdapterAnswers) {
    // With 7 in the middle field instead of 14, AX comes back as it was passed.
    TestMachine pc({{"PIXMATE_VIDEO", "svga:7:1024"}});
    Machine& m = pc.machine();
    uint16_t segment = m.dos_alloc(16);
    EXPECT_EQ(vesa(m, 0x4F00, 0, 0, 0, segment).ax, 0x4F00);
}

}  // namespace
