// A view job from the command string to the pixels on the emulated screen.
#include "engine/jobs/view_pipeline.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "machine/regs.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::decode_with_imagemagick;
using testing_support::first_difference;
using testing_support::imagemagick;
using testing_support::RgbPicture;
using testing_support::TestMachine;

// The rectangle of the screen at (left, top) as an RGB picture.
RgbPicture screen_part(const machine::RgbImage& screen, int left, int top, int width, int height) {
    // Copies row by row, three bytes a pixel. There is no clipping, so the rectangle must lie
    // wholly inside the screen.
    RgbPicture part{width, height, {}};
    for (int y = top; y < top + height; ++y) {
        const uint8_t* row = screen.rgb.data() + (static_cast<std::size_t>(y) * screen.width + left) * 3;
        part.rgb.insert(part.rgb.end(), row, row + width * 3);
    }
    return part;
}

// x and y must be inside the screen; nothing checks them.
std::array<uint8_t, 3> screen_pixel(const machine::RgbImage& screen, int x, int y) {
    const uint8_t* p = screen.rgb.data() + (static_cast<std::size_t>(y) * screen.width + x) * 3;
    return {p[0], p[1], p[2]};
}

// A GIF of up to 256 colours made by ImageMagick from a pattern with distinct
// corners and colours that change from pixel to pixel.
std::string make_gif(TestMachine& pc, const std::string& name, const std::string& size) {
    // The size must read like "97x61": the digits before the x are the width, those after it the
    // height.
    int width = std::stoi(size.substr(0, size.find('x')));
    int height = std::stoi(size.substr(size.find('x') + 1));
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // c takes at most 256 values, so the palette of a GIF can hold them all. The factors
            // 37, 91 and 173 are odd, so different values of c stay different in each component
            // modulo 256. At x = 1, y = 0, c is 7 and the colour is 3, 132, 237.
            int c = (x * 7 + y * 13 + (x * y) % 5) % 256;
            ppm += static_cast<char>(c * 37 % 256);
            ppm += static_cast<char>((c * 91 + 7) % 256);
            ppm += static_cast<char>((c * 173 + 50) % 256);
        }
    auto source = pc.dir().write(name + ".ppm", ppm);
    auto path = pc.dir().path() / name;
    // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
    // value.
    EXPECT_TRUE(imagemagick({source.string(), "-colors", "256", path.string()}));
    return name;
}

TEST(ViewPipeline, SizeToSizeShowsTheExactPixelsAtTheTopLeft) {
    // The comparison gets looser with the depth of the mode: 71 must match exactly, 51 in the
    // upper five bits, and the 256-colour modes within 3, the most that dropping two low bits can
    // lose (7 becomes 4).
    for (const char* mode : {"71", "51", "43", "41", "19"}) {
        SCOPED_TRACE(mode);
        TestMachine pc;
        make_gif(pc, "X.GIF", "97x61");
        EXPECT_EQ(QV_ANY(std::string("/NX.GIF /SO /PF /M") + mode), "00000000");
        auto want = decode_with_imagemagick(pc.dir().path() / "X.GIF");
        ASSERT_TRUE(want);
        machine::RgbImage screen = pc->render();
        RgbPicture got = screen_part(screen, 0, 0, want->width, want->height);
        if (std::string(mode) == "51") {
            // 15-bit pixels keep five bits a component.
            for (std::size_t i = 0; i < got.rgb.size(); ++i)
                EXPECT_EQ(got.rgb[i] >> 3, want->rgb[i] >> 3) << "byte " << i;
        } else if (std::string(mode) == "71") {
            EXPECT_EQ(first_difference(got, *want), "");
        } else {
            // 6-bit DAC: each component within what six bits can hold.
            for (std::size_t i = 0; i < got.rgb.size(); ++i)
                EXPECT_LE(std::abs(got.rgb[i] - want->rgb[i]), 3) << "byte " << i;
        }
    }
}

TEST(ViewPipeline, ImagePaletteGoesToTheDacAndIndicesToVideoMemory) {
    TestMachine pc;
    make_gif(pc, "P.GIF", "40x30");
    EXPECT_EQ(QV_ANY("/NP.GIF /SO /PF /M41"), "00000000");
    ImageHeader header{};
    // Reads the file a second time straight through the GIF reader, to have a palette to hold
    // against the DAC.
    auto picture = testing_support::read_picture(*reader_for_format(format_gif), "P.GIF", &header);
    ASSERT_TRUE(picture);
    // Writing the entry number to 0x3C7 starts reading there. Each read of 0x3C9 then gives the
    // next of red, green and blue and moves on to the next entry by itself, so the loops must read
    // in exactly this order. The DAC holds six bits, hence the shift: 255 is read as 63.
    pc->out8(0x3C7, 0);
    for (int entry = 0; entry < 256; ++entry)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(pc->in8(0x3C9), header.palette[static_cast<std::size_t>(entry) * 3 + c] >> 2) << entry;
    // Row 0 in bank 0: the indices themselves.
    auto want_row = testing_support::decode_with_imagemagick(pc.dir().path() / "P.GIF");
    for (int x = 0; x < 40; ++x) {
        // Mode 41 has one byte per pixel, so offset x is column x of the top row. The index is
        // checked by the colour it stands for in the palette, against ImageMagick's own decoding.
        uint8_t index = pc->read8(machine::linear(0xA000, static_cast<uint16_t>(x)));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(header.palette[index * 3u + c], want_row->rgb[static_cast<std::size_t>(x) * 3 + c]) << x;
    }
}

// 320x200 is taken as a picture for a 4:3 screen, so it grows 2 times across and 2.4 times down.
// Keeping its pixels square would give 640x400 and leave the last 80 rows empty, which the green
// corner at row 479 would show.
TEST(ViewPipeline, BestFitOfAFourByThreePictureFillsTheScreen) {
    TestMachine pc;
    auto path = pc.dir().path() / "W.GIF";
    // Left half red, right half blue, bottom row green: the corners tell where it landed.
    ASSERT_TRUE(imagemagick({"-size", "320x200", "xc:red", "-fill", "blue", "-draw", "rectangle 160,0 319,199", "-fill",
                             "lime", "-draw", "rectangle 0,199 319,199", path.string()}));
    EXPECT_EQ(QV_ANY("/NW.GIF /PF /M41"), "00000000");
    machine::RgbImage screen = pc->render();
    ASSERT_EQ(screen.width, 640);
    EXPECT_EQ(screen_pixel(screen, 639, 0), (std::array<uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(screen_pixel(screen, 0, 479), (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(screen_pixel(screen, 0, 0), (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST(ViewPipeline, EscStopsTheDrawingOtherKeysWait) {
    TestMachine pc;
    make_gif(pc, "K.GIF", "60x40");
    // A key is its ASCII code followed by its scan code. With /V the waiting Esc ends the drawing
    // with 20 and is used up; the same Esc without /V doesn't stop it.
    pc->keyboard.put({0x1B, 0x01});
    EXPECT_EQ(QV_ANY("/NK.GIF /V"), "20");
    EXPECT_TRUE(pc->keyboard.empty());
    pc->keyboard.put({0x1B, 0x01});
    EXPECT_EQ(QV_ANY("/NK.GIF"), "00000000");
    pc->keyboard.put({'a', 0x1E});
    EXPECT_EQ(QV_ANY("/NK.GIF /V"), "00000000");
    // Exactly one key also proves that the Esc given to the run without /V is gone. The check must
    // come before peek is dereferenced.
    ASSERT_EQ(pc->keyboard.count(), 1u);
    EXPECT_EQ(pc->keyboard.peek()->ascii, 'a');
}

// Reads the CRT controller's start address, high byte in register 0x0C and low byte in 0x0D. Each
// register is selected through 0x3D4 before its value is read from 0x3D5.
uint16_t display_start(machine::Machine& m) {
    m.out8(0x3D4, 0x0C);
    uint16_t high = m.in8(0x3D5);
    m.out8(0x3D4, 0x0D);
    return static_cast<uint16_t>(high << 8 | m.in8(0x3D5));
}

TEST(ViewPipeline, PanningStopsAtThePageEdges) {
    struct Case {
        const char* command;
        // Row times bytes per row, plus column / 8. The 800x600 page is 160 columns and 120 rows
        // larger than the 640x480 screen, and the last position reached is one less each way: 119
        // * 100 + 19 = 11919. With mode 16's 350 rows the other page ends at row 449.
        uint16_t start_after_right_and_down;
    };
    // /PH18: 800 x 600 page, 100 bytes a row: column 159 (byte 19), row 119.
    // /PV16: 640 x 800 page, 80 bytes a row: Right never moves, row 449.
    for (Case c : {Case{"/NK.GIF /PH18", 119 * 100 + 19}, Case{"/NK.GIF /PV16", 449 * 80}}) {
        SCOPED_TRACE(c.command);
        TestMachine pc;
        make_gif(pc, "K.GIF", "60x40");
        for (int i = 0; i < 12; ++i) pc->keyboard.put({0, 0x4D});
        // Down 40 times in all: more than either page allows.
        uint16_t expected = c.start_after_right_and_down;
        std::vector<machine::Key> downs(40, machine::Key{0, 0x50});
        std::size_t next = 0;
        // Hands the engine one key each time it runs out, so the Downs follow only after the
        // Rights are used up.
        struct Feeder : machine::HostLink {
            std::vector<machine::Key>* keys;
            std::size_t* at;
            void refresh(machine::Machine&) override {}
            void wait_for_input(machine::Machine&, std::chrono::milliseconds) override {}
            void key_starved(machine::Machine& m) override {
                // Once the Downs are spent, each further request gets Esc, so the view is sure to
                // be told to end.
                m.keyboard.put(*at < keys->size() ? (*keys)[(*at)++] : machine::Key{0x1B, 0x01});
            }
            void play_tone(const machine::Tone&) override {}
        } feeder;
        feeder.keys = &downs;
        feeder.at = &next;
        pc->attach_host(&feeder);
        // The last six digits are the final key in decimal: 027 and 001 for 0x1B and 0x01.
        EXPECT_EQ(QV_ANY(c.command), "00027001");
        // The feeder is declared after the machine and so is destroyed before it; detaching keeps
        // the machine from holding a dead pointer.
        pc->attach_host(nullptr);
        // The last move before Esc set the start; Esc restored only the logical page.
        EXPECT_EQ(display_start(pc.machine()), expected);
    }
}

TEST(ViewPipeline, GraphicsOnlyAndMissingFiles) {
    TestMachine pc;
    EXPECT_EQ(QV_ANY("/GO"), "00000000");
    // /GO alone needs no picture, but together with /PF it gives the same 13 as a file that isn't
    // there.
    EXPECT_EQ(QV_ANY("/GO /PF"), "13");
    EXPECT_EQ(QV_ANY("/Nnothing.gif"), "13");
    EXPECT_EQ(QV_ANY("/GO /M18 /B5"), "00000000");
}

TEST(ViewPipeline, ClearedWindowShowsTheBackgroundAroundThePicture) {
    TestMachine pc;
    make_gif(pc, "C.GIF", "20x10");
    // The window covers columns 8 to 200 and rows 8 to 100, while the picture takes only columns 8
    // to 27 and rows 8 to 17 of it. The rest must show the background.
    EXPECT_EQ(QV_ANY("/NC.GIF /M18 /SO /CLS /B5 /WL8 /WT8 /WR200 /WB100"), "00000000");
    machine::RgbImage screen = pc->render();
    // Planes 0 and 2: colour 5 of the standard colours, right of and below the picture.
    EXPECT_EQ(screen_pixel(screen, 150, 50), (std::array<uint8_t, 3>{170, 0, 170}));
    EXPECT_EQ(screen_pixel(screen, 8, 90), (std::array<uint8_t, 3>{170, 0, 170}));
    // Outside the window nothing was drawn.
    EXPECT_EQ(screen_pixel(screen, 7, 50), (std::array<uint8_t, 3>{0, 0, 0}));
    // Column 201 is the first one beyond the inclusive right edge, as column 7 is the last one
    // before the left.
    EXPECT_EQ(screen_pixel(screen, 201, 50), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(ViewPipeline, EveryPathReleasesItsBlocks) {
    TestMachine pc;
    make_gif(pc, "R.GIF", "30x20");
    // Covers failing runs as well as good ones, so the answers aren't checked, only the blocks.
    for (const char* command : {"/NR.GIF", "/NR.GIF /M18", "/NR.GIF /PV16", "/Nnone.gif", "/GO", "/NR.GIF /MBL",
                                "/NR.GIF /M4", "/NR.GIF /C6"}) {
        SCOPED_TRACE(command);
        // Counted before each run, so that blocks already held at that point aren't blamed on the
        // command.
        BlockPoolStats before = block_pool_stats();
        QV_ANY(command);
        EXPECT_EQ(block_pool_stats().blocks_in_use, before.blocks_in_use);
    }
}

}  // namespace
}  // namespace engine
