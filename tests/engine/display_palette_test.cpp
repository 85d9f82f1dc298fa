// The palette a new screen shows: the picture's own with the background in
// entry 0, the standard one with entries 0 and 32, the EGA registers of mode
// 16, the 15- and 24-bit background fill, and the colour match table.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/base/palettes.h"
#include "engine/jobs/command_parser.h"
#include "engine/jobs/validation.h"
#include "engine/display/conversion/colour_match.h"
#include "engine/display/display_state.h"
#include "engine/display/row_writers.h"
#include "engine/display/screen_setup.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

// Sends a command line through parsing, validation and prepare_screen on a simulated machine, then
// checks the colours that result. They are read as the card's registers through the ports, as the
// 8-bit palette in the screen header, and in some tests as rendered pixels. ScreenSetUp runs that
// whole sequence in its constructor, so a test asserts prepared before it looks at colours. The
// engine's display state is shared between tests and is therefore reset on both sides of a set-up.
// The colour match test goes without the set-up and gives colour_index a header filled by hand.
struct Rgb6 {
    int r, g, b;
    bool operator==(const Rgb6&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so a failed comparison prints the three
// components instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb6& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A view job's video set-up for a picture of depth `bits` and palette `image`.
struct ScreenSetUp {
    // The order matters: the reset drops what an earlier test left, the parsed job feeds the
    // validation, and the picture's depth and palette must be in place before prepare_screen reads
    // them.
    ScreenSetUp(const std::string& video, const std::string& command, const std::array<Rgb, 256>& colours, int bits = 8)
        : pc({{"PIXMATE_VIDEO", video}}) {
        reset_display_state();
        parse_command(job, command);
        validate_screen(job, window, screen);
        image.clear_for_probe();
        image.bits_per_pixel = static_cast<int16_t>(bits);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            image.palette[i * 3] = colours[i].red;
            image.palette[i * 3 + 1] = colours[i].green;
            image.palette[i * 3 + 2] = colours[i].blue;
        }
        prepared = prepare_screen(job, image, screen);
    }
    // The body runs before the members are destroyed, so the machine still exists while the
    // display state is reset.
    ~ScreenSetUp() { reset_display_state(); }

    // Writing the index to 0x3C7 selects the entry to read; three reads of 0x3C9 then deliver red,
    // green and blue in that order. Components are six bits wide, 0 to 63.
    Rgb6 dac(int index) {
        pc->out8(0x3C7, static_cast<uint8_t>(index));
        const int r = pc->in8(0x3C9);
        const int g = pc->in8(0x3C9);
        const int b = pc->in8(0x3C9);
        return {r, g, b};
    }
    // Reading 0x3DA makes the attribute controller take the next write to 0x3C0 as an index. An
    // index without bit 5 cuts the display off from the palette, so the last write of 0x20 turns
    // the picture on again; without it a later render could come out blank. Index 0x11 is the
    // border colour.
    uint8_t palette_register(int index) {
        pc->in8(0x3DA);
        pc->out8(0x3C0, static_cast<uint8_t>(index));
        const uint8_t value = pc->in8(0x3C1);
        pc->in8(0x3DA);
        pc->out8(0x3C0, 0x20);
        return value;
    }
    Rgb header(int index) const {
        const std::size_t at = static_cast<std::size_t>(index) * 3;
        return {screen.palette[at], screen.palette[at + 1], screen.palette[at + 2]};
    }

    // Declared first, so the machine is in place before the constructor's body runs and is the
    // last member to go.
    TestMachine pc;
    JobContext job{};
    PixelRect window{};
    ImageHeader image{};
    ScreenHeader screen{};
    int prepared = 0;
};

// Brings an 8-bit colour to the DAC's six bits by whole division: 255 becomes 63 and 170 becomes
// 42.
Rgb6 quarter(Rgb c) { return {c.red / 4, c.green / 4, c.blue / 4}; }

// Every entry different from every other.
std::array<Rgb, 256> distinct_colours() {
    std::array<Rgb, 256> colours{};
    // Red rises and green falls with the index, and 7 is odd, so blue also takes 256 different
    // values. Entry 5, for example, is {5, 250, 35}.
    for (int i = 0; i < 256; ++i)
        colours[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                                static_cast<uint8_t>((i * 7) & 0xFF)};
    return colours;
}

// With /B5 the picture's entries 0 and 5 change places in both the header and the DAC, while entry
// 7 stays as a control.
TEST(ImagePalette, BackgroundEntrySwapsWithEntryZero) {
    const std::array<Rgb, 256> colours = distinct_colours();
    struct Case {
        const char* command;
        int loaded;  // DAC entries the picture's palette goes to
    };
    for (const Case& c : {Case{"/M41 /C14 /PF /B5", 256}, Case{"/M19 /PF /B5", 256}, Case{"/M18 /PF /B5", 16}}) {
        SCOPED_TRACE(c.command);
        ScreenSetUp s("svga:14:1024", c.command, colours);
        ASSERT_EQ(s.prepared, 1);
        EXPECT_EQ(s.header(0), colours[5]);
        EXPECT_EQ(s.header(5), colours[0]);
        EXPECT_EQ(s.header(7), colours[7]);
        EXPECT_EQ(s.dac(0), quarter(colours[5]));
        EXPECT_EQ(s.dac(5), quarter(colours[0]));
        // The last entry loaded is 255 or, in mode 18, 15: {15, 240, 105} reads back from the DAC
        // as {3, 60, 26}.
        EXPECT_EQ(s.dac(c.loaded - 1), quarter(colours[static_cast<std::size_t>(c.loaded - 1)]));
        EXPECT_EQ(s.screen.fixed_palette, 0);
    }
}

TEST(ImagePalette, ColourNumberPicksTheEntryNearestToYellow) {
    std::array<Rgb, 256> colours{};
    colours.fill({128, 128, 128});
    colours[200] = {255, 255, 0};
    colours[77] = {250, 250, 90};
    ScreenSetUp s("svga:14:1024", "/M41 /C14 /PF /B270", colours);
    ASSERT_EQ(s.prepared, 1);
    // 270 is 256 + 14, standard yellow {255, 255, 85}. Entry 77 misses it by 5 in each component,
    // entry 200 by 85 in blue alone, so 77 wins although 200 is the purer yellow. The job then
    // holds the index found, not the number asked for.
    EXPECT_EQ(s.job.back_color, 77);
    EXPECT_EQ(s.header(0), colours[77]);
    EXPECT_EQ(s.dac(0), quarter(colours[77]));
    EXPECT_EQ(s.dac(77), quarter(colours[0]));
}

TEST(StandardPalette, EntryZeroIsTheBackgroundAndEntry32Black) {
    struct Case {
        const char* command;
        Rgb6 entry0;
    };
    // Numbers from 256 up name a colour rather than an index: 300 - 256 = 44 and 270 - 256 = 14.
    // Without /B entry 0 is black.
    const Case cases[] = {
        {"/M41 /C14 /PS /B9", {21, 21, 63}},   // standard colour 9
        {"/M41 /C14 /PS /B300", {9, 29, 0}},   // cube entry 44
        {"/M41 /C14 /PS /B270", {63, 63, 21}},  // standard colour 14, yellow
        {"/M19 /PS", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScreenSetUp s("svga:14:1024", c.command, distinct_colours());
        ASSERT_EQ(s.prepared, 1);
        EXPECT_EQ(s.dac(0), c.entry0);
        EXPECT_EQ(s.dac(32), (Rgb6{0, 0, 0}));
        EXPECT_EQ(s.dac(33), (Rgb6{9, 4, 21}));
        // Entry 9 keeps its colour even under /B9: here the background is copied into entry 0, not
        // exchanged with it as in the picture's own palette.
        EXPECT_EQ(s.dac(9), (Rgb6{21, 21, 63}));
        const Rgb6 e0 = c.entry0;
        // The header's entry is the DAC value widened to eight bits, so both describe the same
        // colour.
        EXPECT_EQ(s.header(0), (Rgb{dac_to_8bit(static_cast<uint8_t>(e0.r)), dac_to_8bit(static_cast<uint8_t>(e0.g)),
                                    dac_to_8bit(static_cast<uint8_t>(e0.b))}));
        EXPECT_EQ(s.header(32), (Rgb{0, 0, 0}));
        EXPECT_EQ(s.screen.fixed_palette, 1);
    }
}

TEST(SixteenColours, Mode16TakesEgaRegisterValuesFromThePicture) {
    std::array<Rgb, 256> colours{};
    struct Entry {
        Rgb colour;
        uint8_t value;  // rgbRGB: top bit of a component strong, the next weak
        Rgb shown;
    };
    // Only the top two bits of a component count. In {128, 64, 192} red is 10 (strong, 0x04),
    // green 01 (weak, 0x10) and blue 11 (both, 0x09), together 0x1D; strong shows as 170, weak as
    // 85. Values such as 63 and 64 or 127 and 128 test the steps between levels.
    const std::array<Entry, 16> entries{{
        {{0, 0, 0}, 0x00, {0, 0, 0}},
        {{255, 0, 0}, 0x24, {255, 0, 0}},
        {{0, 255, 0}, 0x12, {0, 255, 0}},
        {{0, 0, 255}, 0x09, {0, 0, 255}},
        {{128, 64, 192}, 0x1D, {170, 85, 255}},
        {{64, 128, 0}, 0x22, {85, 170, 0}},
        {{127, 63, 191}, 0x21, {85, 0, 170}},
        {{200, 100, 50}, 0x34, {255, 85, 0}},
        {{192, 192, 192}, 0x3F, {255, 255, 255}},
        {{128, 128, 128}, 0x07, {170, 170, 170}},
        {{64, 64, 64}, 0x38, {85, 85, 85}},
        {{255, 255, 0}, 0x36, {255, 255, 0}},
        {{0, 130, 130}, 0x03, {0, 170, 170}},
        {{70, 0, 70}, 0x28, {85, 0, 85}},
        {{160, 100, 10}, 0x14, {170, 85, 0}},
        {{255, 255, 255}, 0x3F, {255, 255, 255}},
    }};
    for (std::size_t i = 0; i < entries.size(); ++i) colours[i] = entries[i].colour;
    // A colour just past the sixteen in use; the header must show white there, not this one.
    colours[16] = {1, 2, 3};
    for (const char* video : {"ega", "vga"}) {
        SCOPED_TRACE(video);
        ScreenSetUp s(video, "/M16 /PF", colours, 4);
        ASSERT_EQ(s.prepared, 1);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s.palette_register(i), entries[static_cast<std::size_t>(i)].value);
            EXPECT_EQ(s.header(i), entries[static_cast<std::size_t>(i)].shown);
        }
        EXPECT_EQ(s.palette_register(0x11), 0);
        EXPECT_EQ(s.header(16), (Rgb{255, 255, 255}));
        EXPECT_EQ(s.header(255), (Rgb{255, 255, 255}));
        // What the monitor shows of indices 0 to 15 on row 0: four planes of
        // two bytes and a spare one.
        std::array<uint8_t, 4 * 3> four_planes{};
        // Bit k of the index goes to plane k, leftmost pixel in the top bit. Index 9 is binary
        // 1001, so it sets mask 0x40 in byte 1 of planes 0 and 3, at offsets 1 and 10.
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 4; ++k)
                if (x >> k & 1) four_planes[static_cast<std::size_t>(k * 3 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x & 7));
        write_row_planar(16, RowRun{0, 0, 15}, four_planes, 3, 640);
        const machine::RgbImage shown = s.pc->render();
        for (int x = 0; x < 16; ++x) {
            const Rgb want = entries[static_cast<std::size_t>(x)].shown;
            const std::size_t at = static_cast<std::size_t>(x) * 3;
            EXPECT_EQ((Rgb{shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]}), want) << "index " << x;
        }
    }
}

TEST(SixteenColours, StandardPaletteRegisters) {
    // The values follow the rgbRGB order: 0x14 for colour 6 is strong red with weak green, which
    // gives brown instead of dark yellow.
    const std::array<uint8_t, 16> ega_list{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    struct Case {
        const char* command;
        int bits;  // of the picture
        bool vga_registers;  // registers 0..15 pointing at DAC entries 0..15
    };
    const Case cases[] = {
        {"/M16 /PS", 8, false},
        // Without a palette switch mode 16 takes the standard palette anyway.
        {"/M16", 4, false},
        {"/M18", 4, true},
        {"/M18 /PS", 4, true},
        {"/M30 /C14 /PS", 4, true},
        {"/M31 /C14 /PS", 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScreenSetUp s("svga:14:1024", c.command, distinct_colours(), c.bits);
        ASSERT_EQ(s.prepared, 1);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(s.palette_register(i), c.vga_registers ? i : ega_list[static_cast<std::size_t>(i)]);
            EXPECT_EQ(s.header(i), ega_colours[static_cast<std::size_t>(i)]);
            // In mode 16 register i need not point at DAC entry i (register 8 holds 0x38, entry
            // 56), so the entries are compared only where the registers count 0 to 15.
            if (c.vga_registers) {
                EXPECT_EQ(s.dac(i), quarter(ega_colours[static_cast<std::size_t>(i)]));
            }
        }
        EXPECT_EQ(s.palette_register(0x11), 0);
        // Past the sixteen colours the standard palette leaves black, where mode 16 with the
        // picture's palette leaves white.
        EXPECT_EQ(s.header(16), (Rgb{0, 0, 0}));
        EXPECT_EQ(s.screen.fixed_palette, 1);
    }
}

TEST(SixteenColours, Mode14ShowsTheStandardColours) {
    // /PF asks for the picture's palette, yet mode 14 answers with the standard colours.
    ScreenSetUp s("ega", "/M14 /PF", distinct_colours(), 4);
    ASSERT_EQ(s.prepared, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.header(i), ega_colours[static_cast<std::size_t>(i)]);
    EXPECT_EQ(s.header(16), (Rgb{0, 0, 0}));
}

TEST(HighColour, BackgroundFillsTheWholeScreen) {
    struct Case {
        const char* command;
        Rgb shown;
    };
    // Five bits keep 170 as 170 / 8 = 21; widened again by repeating the top bits that is 168 + 5
    // = 173. The 24-bit modes show 170 unchanged.
    const Case cases[] = {
        {"/M71 /C14 /B4", {170, 0, 0}},
        {"/M51 /C14 /B4", {173, 0, 0}},     // 170 in five bits
        {"/M72 /C14 /B270", {255, 255, 85}},  // standard colour 14
        {"/M71 /C14", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScreenSetUp s("svga:14:4096", c.command, distinct_colours());
        ASSERT_EQ(s.prepared, 1);
        EXPECT_EQ(s.header(32), (Rgb{0, 0, 0}));
        const machine::RgbImage shown = s.pc->render();
        // An empty picture would skip the loop below and leave the flag true.
        ASSERT_FALSE(shown.rgb.empty());
        bool all = true;
        for (std::size_t at = 0; at < shown.rgb.size() && all; at += 3)
            all = Rgb{shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]} == c.shown;
        EXPECT_TRUE(all);
    }
}

TEST(ColourMatch, NearestEntriesOfAPalette) {
    TestMachine pc;
    reset_display_state();
    ScreenHeader screen{};
    screen.bits_per_pixel = 8;
    auto set = [&](int p, Rgb c) {
        screen.palette[static_cast<std::size_t>(p) * 3] = c.red;
        screen.palette[static_cast<std::size_t>(p) * 3 + 1] = c.green;
        screen.palette[static_cast<std::size_t>(p) * 3 + 2] = c.blue;
    };
    set(3, {255, 255, 85});
    set(9, {255, 255, 85});
    set(20, {224, 0, 0});
    set(30, {230, 0, 10});
    // Only lookups run between this check and the one after the loop, so it is colour_index that
    // fills the table.
    EXPECT_FALSE(colour_match_table_valid());
    struct Case {
        int number;
        int index;
    };
    // Unset entries are black, so black is found at 255 and green, held nowhere, falls to 0.
    // Entries 20 and 30 both reduce to cell 0xE0 with three bits of red and green and two of blue,
    // and the lower one is returned. A number below 256 is its own index; 600 is out of range and
    // gives 0.
    const Case cases[] = {
        {5, 5},
        {600, 0},
        {256 + 14, 9},    // yellow: the first exact entry searching from the top
        {256 + 0, 255},   // black likewise
        {256 + 0xE0, 20},  // a cube cell the palette holds: its lowest entry
        {256 + 0x1C, 0},  // green, held nowhere: the first nearest from the bottom
    };
    for (const Case& c : cases) EXPECT_EQ(colour_index(c.number, screen), c.index) << c.number;
    EXPECT_TRUE(colour_match_table_valid());
    reset_display_state();
}

}  // namespace
}  // namespace engine
