// The VGA's registers and memory as the engine drives them: planes, map mask,
// bit mask and latches, chained memory, the DAC, the attribute controller and
// the status register.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/regs.h"
#include "machine/video/video_card.h"
#include "tests/support/test_support.h"

namespace {

using machine::Regs;
using testing_support::TestMachine;

void set_mode(machine::Machine& m, uint16_t ax) {
    Regs r;
    r.ax = ax;
    m.interrupt(0x10, r);
}

void indexed(machine::Machine& m, uint16_t port, uint8_t index, uint8_t value) {
    m.out16(port, static_cast<uint16_t>(value << 8 | index));
}

// The 4-bit colour of a pixel in a planar mode, from the planes.
int planar_pixel(const machine::Machine& m, int x, int y, int bytes_per_row) {
    const auto& memory = m.video_card().vga()->memory();
    uint32_t offset = static_cast<uint32_t>(y * bytes_per_row + x / 8);
    int colour = 0;
    for (int plane = 0; plane < 4; ++plane) colour |= ((memory.plane_byte(plane, offset) >> (7 - x % 8)) & 1) << plane;
    return colour;
}

TEST(VideoVga, PlanarWriteWithMapMaskBitMaskAndLatchesKeepsUnmaskedPixels) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    machine::Machine& m = pc.machine();
    set_mode(m, 0x0012);
    // Fill byte 0 of row 10 with colour 9 (planes 0 and 3).
    uint32_t at = 0xA0000 + 10 * 80;
    indexed(m, 0x3C4, 0x02, 0x09);
    m.write8(at, 0xFF);
    indexed(m, 0x3C4, 0x02, 0x06);
    m.write8(at, 0x00);

    // Pixels 3 to 7 become colour 4 as the planar writer does it: per plane,
    // bit mask, a read to load the latches, then the write.
    indexed(m, 0x3CE, 0x08, 0x1F);
    for (int plane = 0; plane < 4; ++plane) {
        indexed(m, 0x3C4, 0x02, static_cast<uint8_t>(1 << plane));
        m.read8(at);
        m.write8(at, plane == 2 ? 0xFF : 0x00);
    }
    indexed(m, 0x3CE, 0x08, 0xFF);
    indexed(m, 0x3C4, 0x02, 0x0F);

    for (int x = 0; x < 8; ++x) EXPECT_EQ(planar_pixel(m, x, 10, 80), x < 3 ? 9 : 4) << "x=" << x;
    machine::RgbImage image = m.render();
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    auto red = [&](int x) { return image.rgb[(10 * 640 + x) * 3]; };
    EXPECT_EQ(red(0), 85);   // light blue 85,85,255
    EXPECT_EQ(red(3), 170);  // red 170,0,0
}

TEST(VideoVga, WriteModesAndColourCompare) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    machine::Machine& m = pc.machine();
    set_mode(m, 0x0012);
    const uint32_t a = 0xA0000, b = 0xA0001;

    // Write mode 0 with set/reset on all planes: colour 5 under the bit mask.
    indexed(m, 0x3CE, 0x00, 0x05);
    indexed(m, 0x3CE, 0x01, 0x0F);
    indexed(m, 0x3CE, 0x08, 0xF0);
    m.read8(a);
    m.write8(a, 0x00);
    indexed(m, 0x3CE, 0x01, 0x00);
    indexed(m, 0x3CE, 0x08, 0xFF);
    EXPECT_EQ(planar_pixel(m, 0, 0, 80), 5);
    EXPECT_EQ(planar_pixel(m, 4, 0, 80), 0);

    // Write mode 1 copies the latches of byte a to byte b.
    m.read8(a);
    indexed(m, 0x3CE, 0x05, 0x01);
    m.write8(b, 0x00);
    EXPECT_EQ(planar_pixel(m, 8, 0, 80), 5);

    // Write mode 2: the CPU byte is a colour; XOR function with the latches.
    indexed(m, 0x3CE, 0x05, 0x02);
    indexed(m, 0x3CE, 0x03, 0x18);
    m.read8(b);
    m.write8(b, 0x0F);
    indexed(m, 0x3CE, 0x03, 0x00);
    EXPECT_EQ(planar_pixel(m, 8, 0, 80), 5 ^ 0x0F);
    EXPECT_EQ(planar_pixel(m, 15, 0, 80), 0x0F);

    // Read mode 1: bits set where the colour is 5.
    indexed(m, 0x3CE, 0x05, 0x08);
    indexed(m, 0x3CE, 0x02, 0x05);
    indexed(m, 0x3CE, 0x07, 0x0F);
    EXPECT_EQ(m.read8(a), 0xF0);
    // Read map select picks one plane.
    indexed(m, 0x3CE, 0x05, 0x00);
    indexed(m, 0x3CE, 0x04, 0x02);
    EXPECT_EQ(m.read8(a), 0xF0);
    indexed(m, 0x3CE, 0x04, 0x01);
    EXPECT_EQ(m.read8(a), 0x00);
}

TEST(VideoVga, Mode13hIsChainedBytesThroughTheDac) {
    TestMachine pc({{"PIXMATE_VIDEO", "mcga"}});
    machine::Machine& m = pc.machine();
    set_mode(m, 0x0013);
    m.write8(0xA0000 + 199 * 320 + 319, 0x2A);
    m.out8(0x3C8, 0x2A);
    for (uint8_t v : {63, 0, 31}) m.out8(0x3C9, v);
    machine::RgbImage image = m.render();
    ASSERT_EQ(image.width, 320);
    std::size_t last = (199 * 320 + 319) * 3;
    EXPECT_EQ(image.rgb[last], 255);
    EXPECT_EQ(image.rgb[last + 1], 0);
    EXPECT_EQ(image.rgb[last + 2], 31 * 4 + 31 / 16);
    EXPECT_EQ(m.read8(0xA0000 + 199 * 320 + 319), 0x2A);
}

TEST(VideoVga, DacSixBitValuesShowAsEightBits) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    machine::Machine& m = pc.machine();
    set_mode(m, 0x0013);
    // Pixel v shows DAC entry v = (v, 63 - v, v).
    for (int v = 0; v < 64; ++v) m.write8(0xA0000 + static_cast<uint32_t>(v), static_cast<uint8_t>(v));
    m.out8(0x3C8, 0);
    for (int v = 0; v < 64; ++v)
        for (int component : {v, 63 - v, v}) m.out8(0x3C9, static_cast<uint8_t>(component | 0xC0));
    machine::RgbImage image = m.render();
    for (int v = 0; v < 64; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(image.rgb[v * 3], v * 4 + v / 16);
        EXPECT_EQ(image.rgb[v * 3 + 1], (63 - v) * 4 + (63 - v) / 16);
    }
    // Read back through the ports: 6 bits, the index moving on after three.
    m.out8(0x3C7, 62);
    EXPECT_EQ(m.in8(0x3C7), 3);
    EXPECT_EQ(m.in8(0x3C9), 62);
    EXPECT_EQ(m.in8(0x3C9), 1);
    EXPECT_EQ(m.in8(0x3C9), 62);
    EXPECT_EQ(m.in8(0x3C9), 63);
}

TEST(VideoVga, AttributeFlipFlopPaletteSourceAndRetrace) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    machine::Machine& m = pc.machine();
    set_mode(m, 0x0012);
    // Reading 3DAh puts the flip-flop at "index"; palette writes count only
    // while the palette address source is clear.
    m.in8(0x3DA);
    m.out8(0x3C0, 0x21);
    m.out8(0x3C0, 0x3F);
    m.out8(0x3C0, 0x01);
    EXPECT_EQ(m.in8(0x3C1), 0x01);
    m.out8(0x3C0, 0x3F);
    m.in8(0x3DA);
    m.out8(0x3C0, 0x01);
    EXPECT_EQ(m.in8(0x3C1), 0x3F);
    // With the source clear the screen shows the overscan colour (0: black),
    // whatever is in memory.
    indexed(m, 0x3C4, 0x02, 0x0F);
    m.write8(0xA0000, 0xFF);
    EXPECT_EQ(m.render().rgb[0], 0);
    m.in8(0x3DA);
    m.out8(0x3C0, 0x20);
    EXPECT_EQ(m.render().rgb[0], 255);  // colour 15: white

    // Waits for retrace end: bit 3 comes and goes.
    bool seen_on = false, seen_off_after = false;
    for (int i = 0; i < 64; ++i) {
        bool retrace = m.in8(0x3DA) & 0x08;
        if (retrace) seen_on = true;
        else if (seen_on) seen_off_after = true;
    }
    EXPECT_TRUE(seen_on && seen_off_after);
}

TEST(VideoVga, RenderFollowsStartAddressOffsetAndPanning) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    machine::Machine& m = pc.machine();
    set_mode(m, 0x0010);
    // A logical page 800 pixels wide (100 bytes a row), viewed from column 40,
    // row 3: byte 3 * 100 + 5.
    indexed(m, 0x3D4, 0x13, 50);
    indexed(m, 0x3C4, 0x02, 0x0F);
    m.write8(0xA0000 + 3 * 100 + 5, 0x80);  // page pixel (40, 3) white
    indexed(m, 0x3D4, 0x0C, 0x01);
    indexed(m, 0x3D4, 0x0D, 0x31);          // 305 = 3 * 100 + 5
    m.in8(0x3DA);
    m.out8(0x3C0, 0x33);
    m.out8(0x3C0, 8);  // panning 8 is none in a graphics mode
    machine::RgbImage image = m.render();
    EXPECT_EQ(image.rgb[0], 255);
    EXPECT_EQ(image.rgb[3], 0);
    // Panning by 1 pixel moves it out of the first column.
    m.in8(0x3DA);
    m.out8(0x3C0, 0x33);
    m.out8(0x3C0, 1);
    EXPECT_EQ(m.render().rgb[0], 0);
}

}  // namespace
