// The text-screen overlay: the text screen before the job, redrawn in the
// graphics mode in its own colours, with the picture on top of it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/base/palettes.h"
#include "engine/jobs/entries.h"
#include "engine/display/font/font.h"
#include "machine/bios/rom_fonts.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::decode_with_imagemagick;
using testing_support::first_difference;
using testing_support::imagemagick;
using testing_support::RgbPicture;
using testing_support::TestMachine;

constexpr uint32_t colour_text_page = 0xB8000;
// Its top half is drawn in the foreground colour and its bottom half in the background colour, so
// one cell shows both.
constexpr uint8_t upper_half_block = 0xDF;

void put_text(TestMachine& pc, int row, int col, const std::string& text, uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A cell is two bytes, character then attribute, with 80 cells to a row: row 3, column 2
        // lies 484 bytes in, at 0xB81E4. Text running past column 79 goes on in the next row.
        const uint32_t at = colour_text_page + static_cast<uint32_t>((row * 80 + col + static_cast<int>(i)) * 2);
        pc->write8(at, static_cast<uint8_t>(text[i]));
        pc->write8(at + 1, attribute);
    }
}

Rgb pixel(const machine::RgbImage& screen, int x, int y) {
    // Rows follow each other without padding, and nothing checks the range, so x and y must lie on
    // the screen.
    const uint8_t* p = screen.rgb.data() + (static_cast<std::size_t>(y) * screen.width + x) * 3;
    return Rgb{p[0], p[1], p[2]};
}

std::string describe(Rgb c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// What a 15-bit screen shows of a colour: its top five bits a component.
Rgb through_15_bits(Rgb c) {
    // The top bits are repeated below to fill the range: 255 stays 255, while 170 gives 21 and so
    // 168 + 5 = 173.
    auto five = [](uint8_t v) { return static_cast<uint8_t>((v >> 3) * 8 + (v >> 3) / 4); };
    return Rgb{five(c.red), five(c.green), five(c.blue)};
}

struct OverlayTest : ::testing::Test {
    // This runs after the test body, also when an ASSERT ended it early, so a font loaded for one
    // test does not reach the next.
    ~OverlayTest() override { release_font(); }
};

TEST_F(OverlayTest, EachCellShowsItsOwnColoursInEveryModeFamily) {
    struct Case {
        const char* switches;
        int cell_width;
        int cell_height;
        bool fifteen_bit;
    };
    // The cells times 80 columns and 25 rows nearly fill each mode: 8 by 19 covers 640 by 475, 10
    // by 24 covers 800 by 600, and 4 by 8 covers 320 by 200.
    const Case cases[] = {
        {"/M41", 8, 19, false},      {"/M41 /B1", 8, 19, false}, {"/M19", 4, 8, false}, {"/M18", 8, 19, false},
        {"/M14", 8, 8, false},       {"/M30", 10, 24, false},    {"/M51", 8, 19, true}, {"/M71", 8, 19, false},
        {"/M71 /B258", 8, 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        TestMachine pc;
        // An upper half block in every cell, the attribute changing from cell
        // to cell: foreground k, background k + 7, the blink bit on odd k.
        for (int k = 0; k < 16; ++k) {
            // For k = 3 this gives 0xA3: foreground 3, background 2 and the blink bit. The two
            // colour numbers differ for every k, and the blink bit must not turn the background
            // into a bright colour.
            const auto attribute = static_cast<uint8_t>((k & 1) << 7 | ((k + 7) & 7) << 4 | k);
            put_text(pc, 3, 2 + k, std::string(1, static_cast<char>(upper_half_block)), attribute);
        }
        ASSERT_EQ(QV_ANY(std::string("/GO /R ") + c.switches), "00000000");
        const machine::RgbImage screen = pc->render();
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE("cell " + std::to_string(k));
            const int x = (2 + k) * c.cell_width + 1;
            const int y = 3 * c.cell_height;
            Rgb fg = ega_colours[static_cast<std::size_t>(k)];
            Rgb bg = ega_colours[static_cast<std::size_t>((k + 7) & 7)];
            if (c.fifteen_bit) {
                fg = through_15_bits(fg);
                bg = through_15_bits(bg);
            }
            EXPECT_EQ(describe(pixel(screen, x, y + 1)), describe(fg));
            EXPECT_EQ(describe(pixel(screen, x, y + c.cell_height - 2)), describe(bg));
        }
    }
}

// A menu screen as the front end leaves it: a blue desk, a framed box with a
// title and a highlighted line.
void draw_menu_screen(TestMachine& pc) {
    // The desk is filled first, since every later call overwrites part of it. In 0x1F the high
    // digit is the background, 1, and the low digit the foreground, 15.
    for (int row = 0; row < 25; ++row) put_text(pc, row, 0, std::string(80, ' '), 0x1F);
    put_text(pc, 1, 2, "\xC9" + std::string(30, '\xCD') + "\xBB", 0x1E);
    for (int row = 2; row < 8; ++row) {
        put_text(pc, row, 2, "\xBA", 0x1E);
        put_text(pc, row, 33, "\xBA", 0x1E);
    }
    put_text(pc, 8, 2, "\xC8" + std::string(30, '\xCD') + "\xBC", 0x1E);
    put_text(pc, 2, 4, "PIXMATE  Picture viewer", 0x1F);
    put_text(pc, 4, 4, " View the marked files ", 0x70);
    put_text(pc, 5, 4, " Print the marked files", 0x1F);
    put_text(pc, 20, 40, "This line lies under the picture", 0x1E);
}

// A picture whose palette holds the menu's colours, so that its own palette
// shows them too.
std::string make_picture(TestMachine& pc) {
    const int width = 160;
    const int height = 90;
    // Six colours fit a GIF palette without loss, so the conversion leaves the pixels as they are.
    const std::array<Rgb, 6> colours{{{0, 0, 0}, {255, 255, 255}, {0, 0, 170}, {170, 170, 170}, {255, 255, 85},
                                      {200, 40, 10}}};
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = colours[static_cast<std::size_t>((x / 10 + y / 15) % colours.size())];
            ppm += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
        }
    const auto source = pc.dir().write("PIC.PPM", ppm);
    EXPECT_TRUE(imagemagick({source.string(), (pc.dir().path() / "PIC.GIF").string()}));
    return "PIC.GIF";
}

TEST_F(OverlayTest, APictureShowsOverTheMenusRedrawnInGraphics) {
    TestMachine pc;
    const std::string picture = make_picture(pc);
    draw_menu_screen(pc);
    // The window runs from 320 to 479 and from 360 to 449, exactly 160 by 90, so the picture is
    // shown without scaling and can be compared pixel for pixel.
    ASSERT_EQ(QV_ANY("/N" + picture + " /R /M41 /PF /SO /WL320 /WT360 /WR479 /WB449"), "00000000");
    const machine::RgbImage screen = pc->render();

    // The picture in its window, as ImageMagick decodes it.
    const auto want = decode_with_imagemagick(pc.dir().path() / picture);
    ASSERT_TRUE(want);
    RgbPicture shown{want->width, want->height, {}};
    for (int y = 0; y < want->height; ++y)
        for (int x = 0; x < want->width; ++x) {
            const Rgb c = pixel(screen, 320 + x, 360 + y);
            shown.rgb.insert(shown.rgb.end(), {c.red, c.green, c.blue});
        }
    for (std::size_t i = 0; i < shown.rgb.size(); ++i)
        ASSERT_LE(std::abs(shown.rgb[i] - want->rgb[i]), 3) << first_difference(shown, *want);

    // The menus around it, glyph for glyph in their colours.
    const machine::bios::RomFonts rom = machine::bios::load_rom_fonts();
    const Rgb white{255, 255, 255};
    const Rgb blue{0, 0, 170};
    const Rgb black{0, 0, 0};
    const Rgb grey{170, 170, 170};
    const Rgb yellow{255, 255, 85};
    struct Cell {
        int row;
        int col;
        uint8_t code;
        Rgb fg;
        Rgb bg;
    };
    // The picture covers columns 40 to 59, so the cells at 20,39 and 20,66 check the same text row
    // on both sides of it. The 'i' belongs to the line that starts under the picture and comes out
    // on its right.
    const Cell cells[] = {
        {1, 2, 0xC9, yellow, blue},  {1, 3, 0xCD, yellow, blue}, {8, 33, 0xBC, yellow, blue},
        {2, 4, 'P', white, blue},    {4, 5, 'V', black, grey},   {5, 6, 'r', white, blue},
        {12, 60, ' ', white, blue},  {20, 39, ' ', white, blue}, {20, 66, 'i', yellow, blue},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE("row " + std::to_string(cell.row) + " col " + std::to_string(cell.col));
        const uint8_t* glyph = rom.font16.data() + cell.code * 16;
        const bool line_character = cell.code >= 176 && cell.code <= 223;
        for (int y = 0; y < 19; ++y) {
            const int source = y < 16 ? y : (line_character ? 15 : -1);
            for (int x = 0; x < 8; ++x) {
                // The top bit is the leftmost pixel. The test for source comes first, so that -1
                // never indexes the glyph.
                const bool set = source >= 0 && (glyph[source] & (0x80 >> x));
                EXPECT_EQ(describe(pixel(screen, cell.col * 8 + x, cell.row * 19 + y)), describe(set ? cell.fg : cell.bg))
                    << "x " << x << " y " << y;
            }
        }
    }
}

}  // namespace
}  // namespace engine
