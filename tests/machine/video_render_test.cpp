// What the monitor shows: the text page with the 8 x 16 font, the Hercules
// interleave, the EGA's colour levels.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/regs.h"
#include "tests/support/test_support.h"

namespace {

using machine::linear;
using machine::Machine;
using machine::Regs;
using testing_support::TestMachine;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb pixel(const machine::RgbImage& image, int x, int y) {
    const uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

Regs call(Machine& m, uint16_t ax, uint16_t bx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    m.interrupt(0x10, r);
    return r;
}

// The 16 rows of a glyph of the ROM's 8 x 16 font.
std::array<uint8_t, 16> glyph(Machine& m, uint8_t ch) {
    Regs r = call(m, 0x1130, 0x0600);
    std::array<uint8_t, 16> rows{};
    for (int i = 0; i < 16; ++i) rows[i] = m.read8(linear(r.es, static_cast<uint16_t>(r.bp + ch * 16 + i)));
    return rows;
}

TEST(VideoRender, TextCellsWithNineDotCharacters) {
    TestMachine pc({{"PIXMATE_VIDEO", "vga"}});
    Machine& m = pc.machine();
    // 'A' yellow on blue at row 2, column 3; a horizontal line character
    // (C4h) next to it; bit 7 of the attribute lights the background.
    m.write16(0xB8000 + (2 * 80 + 3) * 2, 0x1E41);
    m.write16(0xB8000 + (2 * 80 + 4) * 2, 0x9FC4);
    machine::RgbImage image = m.render();
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 400);
    const Rgb yellow{255, 255, 85}, blue{0, 0, 170}, white{255, 255, 255}, light_blue{85, 85, 255};
    auto a = glyph(m, 'A');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            bool on = x < 8 && (a[y] & (0x80 >> x));
            EXPECT_EQ(pixel(image, 3 * 9 + x, 2 * 16 + y), on ? yellow : blue) << x << "," << y;
        }
    auto line = glyph(m, 0xC4);
    for (int y = 0; y < 16; ++y) {
        // The ninth column repeats the eighth for the line-drawing characters.
        bool on = line[y] & 0x01;
        EXPECT_EQ(pixel(image, 4 * 9 + 8, 2 * 16 + y), on ? white : light_blue) << y;
    }
    EXPECT_EQ(pixel(image, 0, 0), (Rgb{0, 0, 0}));  // a blank on black
}

TEST(VideoRender, MonochromeTextAttributes) {
    TestMachine pc({{"PIXMATE_VIDEO", "mda"}});
    Machine& m = pc.machine();
    m.write16(0xB0000, 0x7020);  // reverse: a grey blank
    m.write16(0xB0002, 0x0FDB);  // an intense full block, into the ninth column
    m.write16(0xB0004, 0x00DB);  // hidden
    machine::RgbImage image = m.render();
    EXPECT_EQ(pixel(image, 0, 0), (Rgb{170, 170, 170}));
    EXPECT_EQ(pixel(image, 9, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(image, 17, 15), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(image, 18, 0), (Rgb{0, 0, 0}));
}

TEST(VideoRender, HerculesGraphicsInterleave) {
    TestMachine pc({{"PIXMATE_VIDEO", "herc"}});
    Machine& m = pc.machine();
    // The engine's set-up: clear the page, allow graphics, display off, CRTC, graphics on.
    for (uint32_t a = 0xB0000; a < 0xB8000; ++a) m.write8(a, 0);
    m.out8(0x3BF, 0x01);
    m.out8(0x3B8, 0x00);
    const uint8_t crtc[][2] = {{0x00, 0x35}, {0x01, 0x2D}, {0x02, 0x2E}, {0x03, 0x07}, {0x04, 0x5B},
                               {0x05, 0x02}, {0x06, 0x57}, {0x07, 0x57}, {0x09, 0x03}};
    for (const auto& pair : crtc) m.out16(0x3B4, static_cast<uint16_t>(pair[1] << 8 | pair[0]));
    m.out8(0x3B8, 0x0A);
    ASSERT_FALSE(m.shows_text());

    for (int row : {0, 1, 2, 3, 4, 347}) {
        uint32_t offset = static_cast<uint32_t>((row & 3) * 0x2000 + (row >> 2) * 90);
        m.write8(0xB0000 + offset + 89, 0x01);  // pixel 719
    }
    machine::RgbImage image = m.render();
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 348);
    for (int row : {0, 1, 2, 3, 4, 347}) {
        EXPECT_EQ(pixel(image, 719, row), (Rgb{255, 255, 255})) << row;
        EXPECT_EQ(pixel(image, 718, row), (Rgb{0, 0, 0})) << row;
    }
    EXPECT_EQ(pixel(image, 719, 5), (Rgb{0, 0, 0}));

    // Status: bit 7 moves; bits 4-6 stay 0 on a plain graphics card.
    uint8_t first = m.in8(0x3BA);
    bool moved = false;
    for (int i = 0; i < 32; ++i) {
        uint8_t status = m.in8(0x3BA);
        EXPECT_EQ(status & 0x70, 0);
        moved |= ((status ^ first) & 0x80) != 0;
    }
    EXPECT_TRUE(moved);
}

TEST(VideoRender, MdaStatusBit7NeverMoves) {
    TestMachine pc({{"PIXMATE_VIDEO", "mda"}});
    Machine& m = pc.machine();
    uint8_t first = m.in8(0x3BA) & 0x80;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m.in8(0x3BA) & 0x80, first);
}

TEST(VideoRender, EgaPaletteRegistersShowInEgaLevels) {
    TestMachine pc({{"PIXMATE_VIDEO", "ega"}});
    Machine& m = pc.machine();
    call(m, 0x0010);
    // Palette register 1 = 2Ch, rgbRGB 101100: red 170 + 85, green 0, blue 85.
    call(m, 0x1000, 0x2C01);
    m.out16(0x3C4, 0x0102);  // map mask: plane 0
    m.write8(0xA0000, 0x80);
    machine::RgbImage image = m.render();
    ASSERT_EQ(image.height, 350);
    EXPECT_EQ(pixel(image, 0, 0), (Rgb{255, 0, 85}));
    EXPECT_EQ(pixel(image, 1, 0), (Rgb{0, 0, 0}));
}

}  // namespace
