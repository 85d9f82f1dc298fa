// Every row writer on every adapter that has its mode: rows written through the
// writer must be what the monitor shows, pixel for pixel, with nothing else on
// the screen changed; and the screen read back gives the pixels written.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/jobs/command_parser.h"
#include "engine/jobs/validation.h"
#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "engine/display/mode_table.h"
#include "engine/display/row_writers.h"
#include "engine/display/screen_capture.h"
#include "engine/display/screen_setup.h"
#include "engine/display/rectangles.h"
#include "machine/bios/video_bios.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

// A screen set up by the video set-up of a view job with the standard palette.
struct PreparedScreen {
    // The window granularity is set before anything asks the BIOS for a mode. The command line
    // fills the job, the job fills the window and the screen header, and only then can the screen
    // be prepared. The bank selection is reset last, so no bank chosen during set-up is carried
    // into the row writes.
    PreparedScreen(const std::string& video, const std::string& command, uint16_t vesa_granularity_kb = 64)
        : pc({{"PIXMATE_VIDEO", video}}) {
        pc->video_bios().set_window_granularity_kb(vesa_granularity_kb);
        reset_display_state();
        parse_command(job, command);
        validate_screen(job, window, screen);
        image.clear_for_probe();
        image.bits_per_pixel = 8;
        prepared = prepare_screen(job, image, screen);
        reset_bank_selection();
    }
    // The body runs before the members are destroyed, so the machine still exists while the
    // display state is reset.
    ~PreparedScreen() { reset_display_state(); }
    TestMachine pc;
    JobContext job{};
    PixelRect window{};
    ImageHeader image{};
    ScreenHeader screen{};
    // 1 when the mode was set; 0 when it was refused, and then job.result holds the error.
    int prepared = 0;
};

// Hashes a position and a seed, so the expected value of a pixel can be computed again at any time
// instead of being stored. Unsigned arithmetic makes the overflow well defined. The shifts fold
// high bits into the low ones, which matters because shallow modes keep just the lowest bits.
uint32_t pattern(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(seed) * 83492791u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

struct Rgb8 {
    uint8_t r, g, b;
    bool operator==(const Rgb8&) const = default;
};

// Spreads 0..31 over the full 0..255: 31 gives 248 + 7 = 255 and 16 gives 128 + 4 = 132.
uint8_t expand5(int c) { return static_cast<uint8_t>(c * 8 + c / 4); }

// What a pixel value looks like on the screen, and what reading it back gives.
struct PixelFormat {
    int16_t mode;
    int depth;
    // Not owned: the screen header must outlive the format, since colours are looked up in its
    // palette at each call.
    const ScreenHeader* screen;
    std::vector<Rgb8> shown;  // the monitor's colours of the indices, when not the palette's

    // Cuts the hash to the bits a pixel of this depth can hold: depth 2 gives 0..3, depth 8 gives
    // 0..255, and depth 15 leaves the top bit of the word clear.
    uint32_t value(int x, int y, int seed) const {
        const uint32_t h = pattern(x, y, seed);
        if (depth == 24) return h & 0xFFFFFF;
        if (depth == 15) return h & 0x7FFF;
        return h & ((1u << depth) - 1);
    }
    // In 24 bits red is the low byte; in 15 bits it is the top five bits, so 0x7C00 becomes
    // 255,0,0. For indexed modes a colour taken from the monitor wins over the palette, which has
    // three bytes per index.
    Rgb8 colour(uint32_t v) const {
        if (depth == 24) return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
        if (depth == 15) return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31)};
        if (v < shown.size()) return shown[v];
        const auto& p = screen->palette;
        return {p[v * 3], p[v * 3 + 1], p[v * 3 + 2]};
    }
};

// The converted line of a run: the writer's input format for the mode.
struct Line {
    std::vector<uint8_t> bytes;
    int plane_stride = 0;
};

// Builds the input for one run from the same values the model will get. Both ends of the run are
// inclusive, hence the + 1 in the count.
Line make_line(const PixelFormat& format, const RowRun& run, int seed) {
    Line line;
    const int count = run.right - run.left + 1;
    if (format.depth == 4) {
        // The four planes follow one another, each with one byte more than the run touches.
        // Columns 3 to 100 touch bytes 0 to 12, so the stride is 14 and the line has 56 bytes.
        line.plane_stride = run.right / 8 - run.left / 8 + 2;
        line.bytes.assign(static_cast<std::size_t>(line.plane_stride) * 4, 0);
        for (int x = run.left; x <= run.right; ++x) {
            const uint32_t v = format.value(x, run.row, seed);
            // Bits keep the position they have on the screen, and only whole bytes are counted
            // from the left edge. Column 3 sets 0x10 in the first byte, not 0x80.
            const int at = x / 8 - run.left / 8;
            for (int k = 0; k < 4; ++k)
                if (v >> k & 1) line.bytes[static_cast<std::size_t>(k * line.plane_stride + at)] |= 0x80 >> (x & 7);
        }
        return line;
    }
    // Modes with fewer than 8 bits that are not planar still take one whole byte per pixel;
    // packing them is left to the writer.
    const int bytes = format.depth == 24 ? 3 : format.depth == 15 ? 2 : 1;
    line.bytes.resize(static_cast<std::size_t>(count * bytes));
    for (int i = 0; i < count; ++i) {
        const uint32_t v = format.value(run.left + i, run.row, seed);
        // Low byte first, which puts 24-bit pixels in the order red, green, blue.
        for (int b = 0; b < bytes; ++b) line.bytes[static_cast<std::size_t>(i * bytes + b)] = static_cast<uint8_t>(v >> (8 * b));
    }
    return line;
}

// The screen as the test expects it.
struct Model {
    machine::RgbImage image;
    // There is no range check: x and y must lie inside the image.
    void put(int x, int y, Rgb8 c) {
        const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
        image.rgb[at] = c.r;
        image.rgb[at + 1] = c.g;
        image.rgb[at + 2] = c.b;
    }
};

// First difference between what the monitor shows and the model, or "".
std::string first_difference(const machine::RgbImage& shown, const machine::RgbImage& wanted) {
    // The sizes must agree before the loop, which indexes both pictures by the length of the
    // first.
    if (shown.width != wanted.width || shown.height != wanted.height)
        return "size " + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ", wanted " +
               std::to_string(wanted.width) + "x" + std::to_string(wanted.height);
    for (std::size_t i = 0; i < shown.rgb.size(); ++i) {
        if (shown.rgb[i] == wanted.rgb[i]) continue;
        const std::size_t pixel = i / 3;
        // Goes back to the first byte of the pixel, so all three channels are reported even if
        // only one differs: byte 7 belongs to pixel 2, whose colour starts at byte 6.
        const std::size_t at = pixel * 3;
        return "pixel (" + std::to_string(pixel % static_cast<std::size_t>(shown.width)) + ", " +
               std::to_string(pixel / static_cast<std::size_t>(shown.width)) + ") shows " +
               std::to_string(shown.rgb[at]) + "," + std::to_string(shown.rgb[at + 1]) + "," +
               std::to_string(shown.rgb[at + 2]) + ", wanted " + std::to_string(wanted.rgb[at]) + "," +
               std::to_string(wanted.rgb[at + 1]) + "," + std::to_string(wanted.rgb[at + 2]);
    }
    return "";
}

// Rows worth writing: the edges, the middle, the rows that cross a 64 KiB
// bank, and rows 511 and 512 where mode 31 changes bank.
std::vector<int> rows_to_write(const PixelFormat& format, int width, int height, long reach) {
    // The set sorts the rows and drops duplicates, so the last element is the lowest row on the
    // screen.
    std::set<int> rows{0, height / 2 + 1, height - 1};
    if (height > 512) rows.insert({511, 512});
    const int bytes = format.depth == 24 ? 3 : format.depth == 15 ? 2 : 1;
    // At 640 by 480 in 8 bits, row 479 ends at 307200, beyond a reach of 262144, and is dropped.
    // Row 0 fits in every reach used here, so the set does not run empty.
    if (format.depth >= 8) {
        // Rows beyond the memory the bank routine reaches are left out.
        while (static_cast<long>(*rows.rbegin() + 1) * width * bytes > reach) rows.erase(std::prev(rows.end()));
        // Two crossings are enough. With 640 bytes per row, row 102 covers 65280 to 65919 and
        // crosses into bank 1, and row 204 crosses into bank 2. With 1024 bytes per row the banks
        // end exactly between rows and none is found.
        for (int y = 0, found = 0; y < height && found < 2; ++y) {
            const long first = static_cast<long>(y) * width * bytes;
            const long last = first + static_cast<long>(width) * bytes - 1;
            if (first >> 16 != last >> 16) {
                rows.insert(y);
                ++found;
            }
        }
    }
    return {rows.begin(), rows.end()};
}

// Sends the run to the screen and records the same pixels in the model. Line and model must use
// the same seed, or a correct writer would appear to fail.
void write_run(const PixelFormat& format, const RowRun& run, int seed, int width, Model& model) {
    const Line line = make_line(format, run, seed);
    write_screen_row(format.mode, run, line.bytes, line.plane_stride, width, 0);
    for (int x = run.left; x <= run.right; ++x) model.put(x, run.row, format.colour(format.value(x, run.row, seed)));
}

// Each row is written whole, then again from a column that is not a multiple
// of 8 to one short of the end: the pixels outside the second run must keep
// the first run's colours.
// The CGA shows its own bright colours, whatever the engine calls them: they
// are taken from the monitor with one pixel of each index.
std::vector<Rgb8> cga_colours(PreparedScreen& s) {
    const int count = 1 << s.screen.bits_per_pixel;
    std::vector<uint8_t> indices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) indices[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    // Puts index i at column i of row 0, so the colour of index i is simply the i-th pixel of the
    // picture. The pixels stay on the screen, but row 0 is later rewritten over its whole width.
    write_row_cga(RowRun{0, 0, static_cast<int16_t>(count - 1)}, indices);
    const machine::RgbImage shown = s.pc->render();
    std::vector<Rgb8> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back({shown.rgb[3 * i], shown.rgb[3 * i + 1], shown.rgb[3 * i + 2]});
    return colours;
}

// Draws two overlapping runs per row, compares the whole picture, then reads the rows back. A
// failed ASSERT leaves just this function, so the caller goes on with its next mode.
void draw_and_check(PreparedScreen& s, const std::string& label, machine::RgbImage* shown = nullptr,
                    long reach = 1L << 30) {
    SCOPED_TRACE(label);
    ASSERT_EQ(s.prepared, 1);
    const int width = s.screen.width;
    const int height = s.screen.height;
    PixelFormat format{s.job.mode, s.screen.bits_per_pixel, &s.screen, {}};
    if (is_cga_mode(s.job.mode)) format.shown = cga_colours(s);
    // The model starts as the picture on the monitor now, so a pixel disturbed outside the written
    // runs counts as a difference.
    Model model{s.pc->render()};
    ASSERT_EQ(model.image.width, width);
    ASSERT_EQ(model.image.height, height);
    const std::vector<int> rows = rows_to_write(format, width, height, reach);
    for (int y : rows) {
        const auto row = static_cast<int16_t>(y);
        write_run(format, RowRun{row, 0, static_cast<int16_t>(width - 1)}, 1, width, model);
        // The second run starts at column 3, 11, 19 or 27 and ends two to eight columns before the
        // width, so both ends fall on different bits of a byte. Row 102 of a 640-wide screen gets
        // columns 19 to 634.
        const auto left = static_cast<int16_t>(8 * (y % 4) + 3);
        const auto right = static_cast<int16_t>(width - 2 - y % 7);
        write_run(format, RowRun{row, left, right}, 2, width, model);
    }
    const machine::RgbImage after = s.pc->render();
    EXPECT_EQ(first_difference(after, model.image), "");
    if (shown) *shown = after;

    ImageHeader read{};
    int16_t adapter = s.job.adapter;
    ASSERT_TRUE(describe_current_screen(s.job.mode, adapter, read));
    EXPECT_EQ(read.width, width);
    EXPECT_EQ(read.height, height);
    EXPECT_EQ(read.bits_per_pixel, s.screen.bits_per_pixel);
    if (format.depth <= 8) {
        // Three bytes for each colour the depth allows: 48 in 4 bits and 768 in 8 bits. Entries
        // beyond that are not compared.
        const std::size_t entries = std::size_t{3} << format.depth;
        EXPECT_TRUE(std::equal(read.palette.begin(), read.palette.begin() + entries, s.screen.palette.begin()));
    }
    // Direct-colour rows come back as three bytes per pixel, already widened to 8 bits a channel;
    // the others come back as one index per pixel, even when the screen is planar.
    const bool triples = format.depth >= 15;
    std::vector<uint8_t> back(static_cast<std::size_t>(width) * (triples ? 3 : 1));
    for (int y : rows) {
        ASSERT_TRUE(read_screen_row(static_cast<int16_t>(y), back));
        for (int x = 0; x < width; ++x) {
            // Repeats the bounds of the second run above. If either place changes the other must
            // follow, or the wrong seed is expected near the ends of the run.
            const int seed = x >= 8 * (y % 4) + 3 && x <= width - 2 - y % 7 ? 2 : 1;
            const uint32_t v = format.value(x, y, seed);
            if (triples) {
                const Rgb8 c = format.colour(v);
                const Rgb8 got{back[3 * x], back[3 * x + 1], back[3 * x + 2]};
                ASSERT_EQ(got, c) << "read back row " << y << " column " << x;
            } else {
                ASSERT_EQ(back[static_cast<std::size_t>(x)], v) << "read back row " << y << " column " << x;
            }
        }
    }
}

std::string mode_command(int16_t mode, int16_t adapter) {
    return "/M" + std::to_string(mode) + " /C" + std::to_string(adapter) + " /PS";
}

TEST(RowWriters, StandardModesOnEachFamilyThatHasThem) {
    struct Case {
        int16_t mode;
        const char* video;
    };
    const Case cases[] = {
        {4, "cga"},  {4, "vga"},   {6, "cga"},   {6, "mcga"},  {6, "svga:7:1024"}, {14, "ega"},
        {14, "vga"}, {16, "ega"},  {16, "vga"},  {18, "vga"},  {18, "svga:14:1024"}, {19, "mcga"},
        {19, "vga"}, {19, "svga:5:1024"},
    };
    for (const Case& c : cases) {
        PreparedScreen s(c.video, mode_command(c.mode, 0));
        draw_and_check(s, std::string(c.video) + " mode " + std::to_string(c.mode));
    }
}

// Super-VGA modes each chipset's mode table names (30, 31, 40, 41, 42, 43).
struct ChipsetModes {
    int16_t chipset;
    std::vector<int16_t> modes;
};
// Both chipset tests read this table: a mode added here is drawn by one and no longer expected to
// be refused by the other.
const std::vector<ChipsetModes>& chipset_modes() {
    static const std::vector<ChipsetModes> table{
        {0, {30, 31, 40, 41, 42, 43}}, {1, {30, 31, 40, 41, 42}}, {2, {30, 31, 41, 42}},
        {3, {30, 31, 40, 41, 42}},     {4, {30, 31, 40, 41, 42}}, {5, {30, 31, 40, 41, 42, 43}},
        {7, {30, 31, 40, 41, 42, 43}}, {8, {30, 40, 41, 42}},     {9, {30, 31, 40, 41, 42}},
        {10, {30, 31, 40, 41, 42, 43}}, {11, {30, 31, 40, 41, 42, 43}}, {12, {30, 31, 41, 42}},
        {13, {30, 31, 40, 41, 42}},    {14, {30, 31, 40, 41, 42, 43}},
    };
    return table;
}

TEST(RowWriters, SuperVgaModesOnEveryChipset) {
    // Holds the first picture drawn in mode 43 as the reference for later chipsets. They can be
    // compared because the pattern depends on position and seed alone, and the one chipset with a
    // shorter reach does not list this mode.
    machine::RgbImage first_mode_43;
    for (const ChipsetModes& chipset : chipset_modes()) {
        const std::string video = "svga:" + std::to_string(chipset.chipset) + ":1024";
        for (int16_t mode : chipset.modes) {
            PreparedScreen s(video, mode_command(mode, chipset.chipset));
            machine::RgbImage shown;
            // The Everex routine has two bank bits: it reaches 256 KB.
            const long reach = chipset.chipset == 8 ? 4L << 16 : 1L << 30;
            draw_and_check(s, video + " mode " + std::to_string(mode), &shown, reach);
            if (mode != 43) continue;
            // The same rows look the same whichever chipset draws them.
            if (first_mode_43.rgb.empty())
                first_mode_43 = shown;
            else
                EXPECT_EQ(first_difference(shown, first_mode_43), "") << video;
        }
    }
}

TEST(RowWriters, ModesMissingFromAChipsetAreRefused) {
    for (const ChipsetModes& chipset : chipset_modes()) {
        for (int16_t mode : {30, 31, 40, 41, 42, 43, 51, 53, 71, 73}) {
            const bool listed = std::count(chipset.modes.begin(), chipset.modes.end(), mode) > 0;
            // These modes are drawn in a test of their own, so they are not expected to fail here.
            const bool high_colour_on_vesa = mode > 50 && chipset.chipset == vesa_adapter;
            if (listed || high_colour_on_vesa) continue;
            const std::string video = "svga:" + std::to_string(chipset.chipset) + ":1024";
            SCOPED_TRACE(video + " mode " + std::to_string(mode));
            PreparedScreen s(video, mode_command(static_cast<int16_t>(mode), chipset.chipset));
            EXPECT_EQ(s.prepared, 0);
            EXPECT_EQ(s.job.result, 2);
        }
    }
}

TEST(RowWriters, HighColourModesOnVesa) {
    for (int16_t mode : {51, 52, 53, 71, 72, 73}) {
        PreparedScreen s("svga:14:4096", mode_command(mode, vesa_adapter));
        draw_and_check(s, "mode " + std::to_string(mode));
    }
}

// A line one byte short of what the run reads is not written at all; a
// line of just that length is.
TEST(RowWriters, ALineShortOfTheRunIsNotWritten) {
    struct Case {
        const char* video;
        const char* command;
    };
    const Case cases[] = {{"cga", "/M4 /PS"},        {"vga", "/M18 /PS"},         {"vga", "/M19 /PS"},
                          {"svga:14:4096", "/M51 /C14 /PS"}, {"svga:14:4096", "/M71 /C14 /PS"}, {"herc", "/M99 /PS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " " + c.command);
        PreparedScreen s(c.video, c.command);
        ASSERT_EQ(s.prepared, 1);
        const PixelFormat format{s.job.mode, s.screen.bits_per_pixel, &s.screen, {}};
        const RowRun run{5, 3, 100};
        Line line = make_line(format, run, 3);
        // Drops the spare byte after the last plane, since only the bytes up to the right edge are
        // needed there: 3 * 14 + 12 + 1 = 55 instead of 56. Without this, the line one byte
        // shorter would still be long enough.
        if (format.depth == 4) line.bytes.resize(static_cast<std::size_t>(3 * line.plane_stride + run.right / 8 + 1));
        const machine::RgbImage blank = s.pc->render();
        const std::vector<uint8_t> short_line(line.bytes.begin(), line.bytes.end() - 1);
        write_screen_row(format.mode, run, short_line, line.plane_stride, s.screen.width, 0);
        EXPECT_EQ(first_difference(s.pc->render(), blank), "");
        // The full line must change the picture; otherwise a writer that draws nothing would pass
        // the check above.
        write_screen_row(format.mode, run, line.bytes, line.plane_stride, s.screen.width, 0);
        EXPECT_NE(first_difference(s.pc->render(), blank), "");
    }
}

TEST(RowWriters, HerculesInterleave) {
    PreparedScreen s("herc", "/M99 /PS");
    draw_and_check(s, "herc mode 99");
}

// Windows A and B move by 64 KiB / granularity granules per bank.
TEST(RowWriters, VesaWindowsMoveInSmallGranules) {
    // With granules of 4 KiB a bank is 16 granules, so bank 2 starts at granule 32. With the
    // default of 64 KiB bank and granule numbers are equal, and a missing multiplication would go
    // unnoticed.
    for (const char* command : {"/M41 /C14 /PS", "/M71 /C14 /PS"}) {
        PreparedScreen s("svga:14:1024", command, 4);
        draw_and_check(s, std::string("4 KiB granules ") + command);
    }
}

}  // namespace
}  // namespace engine
