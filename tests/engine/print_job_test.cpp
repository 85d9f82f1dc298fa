// QV_PRANY from the command string to what the printer driver receives and
// where its bytes go.
#include "engine/jobs/print_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/base/output_device.h"
#include "engine/base/result_codes.h"
#include "engine/jobs/entries.h"
#include "engine/print/page_geometry.h"
#include "engine/print/print_options.h"
#include "tests/support/printer_destinations.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::imagemagick;
using testing_support::ScratchDir;
using testing_support::Settings;
using testing_support::TestMachine;
using Bytes = std::vector<uint8_t>;

// ---- Switches ----

TEST(PrintOptions, InchValuesInHundredths) {
    // Digits past the second decimal are dropped, not rounded: 0.125 gives 12 and 1.2345 gives
    // 123. Reading stops at the first character that is not part of the number, so "3x" is 300,
    // and empty text is 0.
    const std::pair<const char*, int16_t> cases[] = {
        {"0.65", 65}, {"1.5", 150}, {"2", 200}, {"0.125", 12}, {"-0.08", -8},
        {".5", 50},   {"1.2345", 123}, {"", 0}, {"3x", 300},
    };
    for (const auto& [text, hundredths] : cases) EXPECT_EQ(read_inches(text), hundredths) << '"' << text << '"';
    // 36000 does not fit the int16_t that the table above compares with, whose largest value is
    // 32767.
    EXPECT_EQ(read_inches_long("360"), 36000);  // a hue in hundredths of a degree
    EXPECT_EQ(read_inches_long("-0.5"), -50);
}

// One row checks the job's result code and a single field after parsing the text. A switch that
// changes several fields has several rows with the same text.
struct SwitchCase {
    std::string text;
    int16_t result;
    // A pointer to member lets one loop check whichever int16_t field the row names.
    int16_t PrintJob::*field;
    int16_t value;
};

// A refused value leaves its field at a usable value and puts a code in result, so each row pairs
// the two. A later problem replaces an earlier one: in "/X2 /BR300 /X0" the brightness sets
// rc_switch, then the zero copies set rc_copies and bring the 2 back to 1.
TEST(PrintOptions, SwitchesDefaultsAndCorrections) {
    // Order and origin matter in these rows. /OD3 loads its own resolution and margins, 180 dpi
    // and 20, and later /DPI300 and /AL0.1 replace them. An explicit /DS outranks the dithering
    // that /SO implies, so "/DS1 /SO" keeps 1 while /SO alone gives 0. A margin out of range
    // becomes 0, not the default 33 or 53. /WR2 is stored as 2 x 100 - 1 = 199. In "/Vextra/X0"
    // the glued /X0 is not read as a switch, or the result would be rc_copies.
    const SwitchCase cases[] = {
        {"", 0, &PrintJob::dpi, 300},
        {"", 0, &PrintJob::left_margin, 33},
        {"", 0, &PrintJob::top_margin, 53},
        {"", 0, &PrintJob::paper_width, 85},
        {"", 0, &PrintJob::dither, 1},
        {"/BR300", rc_switch, &PrintJob::brightness, 0},
        {"/br-5", 0, &PrintJob::brightness, -5},
        {"/BX", rc_switch, &PrintJob::brightness, 0},
        {"/X0", rc_copies, &PrintJob::copies, 1},
        {"/X3", 0, &PrintJob::copies, 3},
        {"/X2 /BR300 /X0", rc_copies, &PrintJob::copies, 1},
        {"/PS7", rc_paper, &PrintJob::paper_height, 110},
        {"/PS101", 0, &PrintJob::paper_width, 110},
        {"/L", 0, &PrintJob::paper_height, 140},
        {"/LX", rc_switch, &PrintJob::paper_height, 110},
        {"/LAN", 0, &PrintJob::paper_width, 110},
        {"/LAN", 0, &PrintJob::sheet_width, 85},
        {"/AL2.5", rc_margin, &PrintJob::left_margin, 0},
        {"/AL0.65", 0, &PrintJob::left_margin, 65},
        {"/AT-1.01", rc_margin, &PrintJob::top_margin, 0},
        {"/OD1", 0, &PrintJob::output_bits, 24},
        {"/OD1", 0, &PrintJob::left_margin, 0},
        {"/od2", 0, &PrintJob::output_bits, 8},
        {"/OD3", 0, &PrintJob::dpi, 180},
        {"/OD3", 0, &PrintJob::left_margin, 20},
        {"/OD3", 0, &PrintJob::top_margin, 0},
        {"/OD3 /DPI300 /DS0 /AL0.1", 0, &PrintJob::dpi, 300},
        {"/OD3 /DPI300 /DS0 /AL0.1", 0, &PrintJob::left_margin, 10},
        {"/SO /OD4", 0, &PrintJob::dither, 1},
        {"/DS0 /OD5", 0, &PrintJob::dither, 0},
        {"/OD5", 0, &PrintJob::left_margin, 23},
        {"/OD5", 0, &PrintJob::top_margin, 53},
        {"/OD0 /ROT90", 0, &PrintJob::left_margin, -8},
        {"/OD0 /ROT180", 0, &PrintJob::top_margin, 42},
        {"/ROT270 /AT0.2", 0, &PrintJob::left_margin, 4},
        {"/ROT270 /AT0.2", 0, &PrintJob::top_margin, 20},
        {"/OD9", rc_switch, &PrintJob::driver, 9},
        {"/SO", 0, &PrintJob::dither, 0},
        {"/SO", 0, &PrintJob::scale_mode, 2},
        {"/DS1 /SO", 0, &PrintJob::dither, 1},
        {"/SS", 0, &PrintJob::scale_mode, 1},
        {"/SX", rc_switch, &PrintJob::scale_mode, 0},
        {"/DPI150", 0, &PrintJob::dpi_given, 1},
        {"/DPX", rc_switch, &PrintJob::dpi, 300},
        {"/DS2", rc_switch, &PrintJob::dither, 1},
        {"/ES", 0, &PrintJob::eject, 0},
        {"/EX", rc_switch, &PrintJob::eject, 1},
        {"/FIX", 0, &PrintJob::tiff_fix, 1},
        {"/FIB", 0, &PrintJob::tiff_fix, 0},
        {"/FP", 0, &PrintJob::flush_network, 1},
        {"/O", 0, &PrintJob::print_screen, 1},
        {"/OX", 0, &PrintJob::print_screen, 0},
        {"/M18 /C6", 0, &PrintJob::screen_mode, 18},
        {"/M18 /C6", 0, &PrintJob::adapter, 6},
        {"/RX", 0, &PrintJob::reverse, 0},
        {"/REV", 0, &PrintJob::reverse, 1},
        {"/RES", 0, &PrintJob::use_image_dpi, 1},
        {"/REX", rc_switch, &PrintJob::reverse, 0},
        {"/ROT45", 0, &PrintJob::rotation, 45},
        {"/V", 0, &PrintJob::verify, 1},
        {"/WR2 /WB3", 0, &PrintJob::win_right, 199},
        {"/WR2 /WB3", 0, &PrintJob::win_bottom, 299},
        {"/PN3", 0, &PrintJob::page_number, 3},
        {"/Q", rc_switch, &PrintJob::verify, 0},
        {"/POS10", rc_switch, &PrintJob::verify, 0},
        {"word /V", 0, &PrintJob::verify, 1},
        {"/Vextra/X0", 0, &PrintJob::copies, 1},
        {std::string(128, ' ') + "/V", 0, &PrintJob::verify, 0},
        {std::string(126, ' ') + "/V", 0, &PrintJob::verify, 1},
    };
    // The last two rows probe the length limit: with 126 spaces the /V ends at character 128 and
    // counts, with 128 spaces it lies beyond the part that is read and is dropped without a code.
    for (const SwitchCase& c : cases) {
        PrintJob job;
        parse_print_switches(job, c.text);
        EXPECT_EQ(job.result, c.result) << '"' << c.text << '"';
        EXPECT_EQ(job.*c.field, c.value) << '"' << c.text << '"';
    }
}

TEST(PrintOptions, NamesPositionsAndTheOutputsName) {
    TestMachine pc;
    // Another output is opened first, so that finding "prn" below says something about the state
    // after parsing.
    output_open("LPT2");
    PrintJob job;
    // The file name ends at the next slash even without a space, /POS takes start and length
    // around a colon, and /X without a number counts as zero copies, which gives rc_copies.
    parse_print_switches(job, "/Nc:\\pics\\a.gif/PRx /PRlpt1 /POS10:-1 /X");
    EXPECT_EQ(current_output_name(), "prn");
    EXPECT_EQ(job.file_name.view(), "c:\\pics\\a.gif");
    EXPECT_EQ(job.output_name.view(), "lpt1");
    EXPECT_EQ(job.file_offset, 10);
    EXPECT_EQ(job.file_length, -1);
    EXPECT_EQ(job.result, rc_copies);

    // A name longer than its field is refused, never cut.
    parse_print_switches(job, "/N" + std::string(80, 'A'));
    EXPECT_EQ(job.name_refused, 1);
    EXPECT_EQ(job.result, rc_switch);
    // The same job is parsed a second time, and "lpt1" from the first text is gone: parsing starts
    // from the defaults and keeps nothing from an earlier command.
    EXPECT_EQ(job.output_name.view(), "prn");
    EXPECT_EQ(job.file_length, -1);
}

// Windows are in hundredths of an inch and paper sizes in tenths, so 85 x 110 paper spans 0 to 849
// across and 0 to 1099 down.
TEST(PrintOptions, RotationTurnsThePaperAndTheWindow) {
    struct Case {
        const char* text;
        int16_t left, top, right, bottom, paper_width, paper_height;
    };
    // Rotation mirrors the window's edges on the unturned paper. With /ROT180 the left edge
    // becomes 849 - 299 = 550 and the right one 849 - 100 = 749; with /ROT90 the old top and
    // bottom, 200 and 399, become left and right. An edge not given is -1 on the right or bottom,
    // which is why the bare rotations yield 849 or 1099 on the mirrored side and may keep -1 on
    // the other.
    const Case cases[] = {
        {"/WL1 /WT2 /WR3 /WB4", 100, 200, 299, 399, 85, 110},
        {"/WL1 /WT2 /WR3 /WB4 /ROT90", 200, 550, 399, 749, 110, 85},
        {"/WL1 /WT2 /WR3 /WB4 /ROT180", 550, 700, 749, 899, 85, 110},
        {"/WL1 /WT2 /WR3 /WB4 /ROT270", 700, 100, 899, 299, 110, 85},
        {"/ROT90", 0, 0, -1, 849, 110, 85},
        {"/ROT180", 0, 0, 849, 1099, 85, 110},
        {"/ROT270", 0, 0, 1099, -1, 110, 85},
        {"/LAN /WR2", 0, 0, 199, -1, 110, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PrintJob job;
        parse_print_switches(job, c.text);
        EXPECT_EQ(job.result, 0);
        // Comparing all six values as one vector makes a failure print the complete window and
        // paper, not just the first value that differs.
        EXPECT_EQ((std::vector<int16_t>{job.win_left, job.win_top, job.win_right, job.win_bottom, job.paper_width,
                                        job.paper_height}),
                  (std::vector<int16_t>{c.left, c.top, c.right, c.bottom, c.paper_width, c.paper_height}));
    }
}

// ---- Geometry ----

TEST(PrintGeometry, PageAndWindowInDots) {
    // The placement is listed as top, bottom, left, right, rows, cols, with both edges inclusive,
    // so rows is bottom - top + 1.
    struct Case {
        const char* text;
        int16_t result;
        int16_t page_width, page_height;
        PixelRect placement;
    };
    // Page size is tenths of an inch times dpi over 10: 85 x 300 / 10 = 2550. For /WR2 the stored
    // 199 becomes 199 x 3 - 1 = 596, and with left at 300 that makes 297 columns. An edge off the
    // page, or a right edge not beyond the left, goes back to the page's edge with its own code. A
    // window that is merely very small, such as 27 rows, keeps its size but answers rc_margin.
    // /ROT90 ends at 849 x 3 - 1 = 2546, three dots short of the page's last row.
    const Case cases[] = {
        {"", 0, 2550, 3300, {0, 3299, 0, 2549, 3300, 2550}},
        {"/DPI150", 0, 1275, 1650, {0, 1649, 0, 1274, 1650, 1275}},
        {"/DPI400", 0, 3400, 4400, {0, 4399, 0, 3399, 4400, 3400}},
        // Right and bottom hold the given value less 1, and lose one more dot.
        {"/WL1 /WT1 /WR2 /WB3", 0, 2550, 3300, {300, 896, 300, 596, 597, 297}},
        {"/WL99", rc_win_left, 2550, 3300, {0, 3299, 0, 2549, 3300, 2550}},
        {"/WL1 /WR1", rc_win_right, 2550, 3300, {0, 3299, 300, 2549, 3300, 2250}},
        {"/WT12", rc_win_top, 2550, 3300, {0, 3299, 0, 2549, 3300, 2550}},
        {"/WB12", rc_win_bottom, 2550, 3300, {0, 3299, 0, 2549, 3300, 2550}},
        {"/WT0.1 /WB0.2", rc_margin, 2550, 3300, {30, 56, 0, 2549, 27, 2550}},
        {"/WL0.1 /WR0.2", rc_margin, 2550, 3300, {0, 3299, 30, 56, 3300, 27}},
        {"/ROT90", 0, 3300, 2550, {0, 2546, 0, 3299, 2547, 3300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PrintJob job;
        parse_print_switches(job, c.text);
        // Both structures are filled in by page_geometry; starting from zeros keeps the comparison
        // free of leftover values.
        PixelRect placement{};
        PageHeader page{};
        page_geometry(job, placement, page);
        EXPECT_EQ(job.result, c.result);
        EXPECT_EQ(page.width, c.page_width);
        EXPECT_EQ(page.height, c.page_height);
        // The page header carries the print resolution in its source_width, so it must agree with
        // the job's dpi.
        EXPECT_EQ(page.source_width, job.dpi);
        EXPECT_EQ((std::vector<int16_t>{placement.top, placement.bottom, placement.left, placement.right,
                                        placement.rows, placement.cols}),
                  (std::vector<int16_t>{c.placement.top, c.placement.bottom, c.placement.left, c.placement.right,
                                        c.placement.rows, c.placement.cols}));
    }
}

TEST(PrintGeometry, CropChecksAndBottomUpMirror) {
    struct Case {
        const char* text;
        bool bottom_up;
        int16_t source_width, source_height;
        int16_t result;
        PixelRect crop;
        int16_t dpi;
    };
    // The picture is 100 x 50, and the crop has inclusive edges in the same order as a placement.
    // For a bottom-up picture the rows are mirrored: /IT10 keeps rows 10 to 49, stored as 49 - 49
    // = 0 to 49 - 10 = 39. Only the offending edge falls back, so "/IL50 /IR100" keeps left 50 and
    // puts right at 99. /RES takes the picture's resolution only when both directions agree: 150 x
    // 200 leaves the job at 300.
    const Case cases[] = {
        {"", false, 72, 72, 0, {0, 49, 0, 99, 50, 100}, 300},
        {"/IT10", true, 72, 72, 0, {0, 39, 0, 99, 40, 100}, 300},
        {"/IT10 /IB19", false, 72, 72, 0, {10, 19, 0, 99, 10, 100}, 300},
        {"/IT60", false, 72, 72, rc_crop_rows, {0, 49, 0, 99, 50, 100}, 300},
        {"/IB70", false, 72, 72, rc_crop_rows, {0, 49, 0, 99, 50, 100}, 300},
        {"/IT60 /IB70", false, 72, 72, rc_crop_rows, {0, 49, 0, 99, 50, 100}, 300},
        {"/IL120 /IR130", false, 72, 72, rc_crop_cols, {0, 49, 0, 99, 50, 100}, 300},
        {"/IL-5", false, 72, 72, rc_crop_cols, {0, 49, 0, 99, 50, 100}, 300},
        {"/IL50 /IR100", false, 72, 72, rc_crop_cols, {0, 49, 50, 99, 50, 50}, 300},
        {"/RES", false, 150, 150, 0, {0, 49, 0, 99, 50, 100}, 150},
        {"/RES", false, 150, 200, 0, {0, 49, 0, 99, 50, 100}, 300},
        {"/ROT45", false, 72, 72, rc_rotation, {0, 49, 0, 99, 50, 100}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PrintJob job;
        parse_print_switches(job, c.text);
        ImageHeader picture{};
        picture.width = 100;
        picture.height = 50;
        picture.bottom_up = c.bottom_up;
        picture.source_width = c.source_width;
        picture.source_height = c.source_height;
        clip_crop(picture, job);
        EXPECT_EQ(job.result, c.result);
        // The switch parser accepts /ROT45 without a code; clip_crop is the step that refuses the
        // angle and replaces it.
        EXPECT_EQ(job.rotation == 45, false);
        EXPECT_EQ(job.dpi, c.dpi);
        const PixelRect& r = job.crop;
        EXPECT_EQ((std::vector<int16_t>{r.top, r.bottom, r.left, r.right, r.rows, r.cols}),
                  (std::vector<int16_t>{c.crop.top, c.crop.bottom, c.crop.left, c.crop.right, c.crop.rows,
                                        c.crop.cols}));
    }
}

// ---- Whole jobs, watched through a recording driver ----

struct Recording {
    std::vector<std::string> calls;
    PixelRect placement{};
    PixelRect samples{};
    bool bottom_up = false;
    std::vector<Bytes> rows;
};

// The driver's functions get no context argument, so what they record has to live in one shared
// object. Whoever runs a further job within a test assigns a new Recording first, or the entries
// add up.
Recording& recording() {
    static Recording r;
    return r;
}

// Writes the picture's name in brackets as its header, so the tests can see
// where the bytes went and in which order jobs arrived.
void record_header(const PrintJob& job, const PixelRect& placement, const PixelRect& samples,
                   const ImageHeader& picture) {
    Recording& r = recording();
    r.calls.push_back("header");
    r.placement = placement;
    r.samples = samples;
    r.bottom_up = picture.bottom_up != 0;
    // These are the only bytes this driver writes, so a test can compare the whole output with a
    // few bracketed names.
    output_write(("[" + std::string(job.file_name.view()) + "]").c_str());
}
void record_row(const PrintJob&, std::span<const uint8_t> row, std::span<uint8_t>) {
    // The row is copied because the span only refers to the caller's buffer, which may hold the
    // next row by the time a test looks.
    recording().rows.emplace_back(row.begin(), row.end());
}
void record_trailer(const PrintJob&) { recording().calls.push_back("trailer"); }
void record_page_end(const PrintJob&) { recording().calls.push_back("page end"); }
void record_closing(const PrintJob&) { recording().calls.push_back("closing"); }

// The functions stand in the order a job calls them: header, rows, trailer, page end, closing.
constexpr PrintDriver recording_driver{record_header, record_row, record_trailer, record_page_end, record_closing};

// Each test of this fixture runs jobs on its own machine with the recording driver in place, and
// ends with a check that the jobs gave back their memory blocks.
class PrintJobTest : public ::testing::Test {
protected:
    explicit PrintJobTest(Settings settings = {}) : pc_(std::move(settings)) {
        recording() = Recording{};
        override_print_driver(&recording_driver);
        // Counted after the machine is set up, so that blocks it holds itself are not charged to
        // the jobs.
        blocks_before_ = block_pool_stats().blocks_in_use;
    }
    ~PrintJobTest() override {
        // The override outlives the fixture unless it is taken back here, and later tests in the
        // same program would then print through the recorder.
        override_print_driver(nullptr);
        // The machine is still alive at this point, since members are destroyed after the
        // destructor's body, so the count is taken under the same conditions as in the
        // constructor. It covers refused and stopped jobs too.
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_);
    }

    // A grey picture whose row y has grey y x 16, made by ImageMagick.
    void make_ramp(const std::string& name, const std::string& format = "") {
        std::string pgm = "P5\n4 16\n255\n";
        // Sixteen steps of 16 run from 0 to 240, so every row has a grey of its own that fits a
        // byte, and a test can tell from a row's value which picture row it was.
        for (int y = 0; y < 16; ++y) pgm.append(4, static_cast<char>(y * 16));
        auto source = pc_.dir().write("ramp.pgm", pgm);
        ASSERT_TRUE(imagemagick({source.string(), "-type", "Palette", format + (pc_.dir().path() / name).string()}));
    }

    // A black and white pattern picture; true at (x, y) for white.
    static bool white_at(int x, int y) { return ((x / 2) + y) % 3 == 0; }
    // Each row repeats two white pixels and four black ones, and the next row is shifted by two:
    // row 0 is white at x = 0, 1, 6, 7 and row 1 at x = 4, 5. A wrong row or column therefore
    // shows up in a comparison.
    void make_pattern(const std::string& name, int width, int height) {
        std::string pbm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pbm += static_cast<char>(white_at(x, y) ? 255 : 0);
        auto source = pc_.dir().write("pattern.pgm", pbm);
        ASSERT_TRUE(imagemagick({source.string(), (pc_.dir().path() / name).string()}));
    }

    std::string printed() {
        // The print stream has to be ended before the file is read, as bytes may otherwise still
        // be on their way. Call this after the last job of a test.
        pc_->dos.end_print_stream();
        return pc_.dir().read("PRN.OUT");
    }

    TestMachine pc_;
    std::size_t blocks_before_ = 0;
};

TEST_F(PrintJobTest, LaserJetJobFillsTheLetterPageAndSkipsTheTopStrip) {
    make_pattern("SCREEN.GIF", 640, 480);
    EXPECT_EQ(QV_PRANY("/NSCREEN.GIF /OD0"), "00");
    const Recording& r = recording();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"header", "trailer", "page end", "closing"}));
    EXPECT_EQ(r.placement.cols, 2550);
    // The width fills the page's 2550 dots and the height follows in proportion: 480 x 2550 / 640
    // = 1912.5, cut to 1912.
    EXPECT_EQ(r.placement.rows, 1912);
    EXPECT_EQ(r.placement.left, 0);
    EXPECT_EQ(r.placement.top, 0);
    // The default top margin of 53 hundredths is 53 x 300 / 100 = 159 dots. Rows in that strip are
    // never handed to the driver, although the placement still counts them.
    EXPECT_EQ(r.rows.size(), 1912u - 159u);
    ASSERT_FALSE(r.rows.empty());
    // One bit a dot, rounded up to whole bytes, makes 319 bytes. The row may be longer, so this is
    // only a lower bound.
    EXPECT_GE(r.rows.front().size(), (2550u + 7) / 8);
    EXPECT_EQ(printed(), "[SCREEN.GIF]");
}

TEST_F(PrintJobTest, PostScriptSendsOneSamplePerSourcePixel) {
    make_ramp("RAMP.GIF");
    EXPECT_EQ(QV_PRANY("/NRAMP.GIF /OD2 /ES"), "00");
    const Recording& r = recording();
    // /ES clears the eject flag, which leaves out the page end but not the closing step.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"header", "trailer", "closing"}));
    EXPECT_EQ(r.samples.cols, 4);
    EXPECT_EQ(r.samples.rows, 16);
    EXPECT_GT(r.placement.cols, 1000);  // the fitted size, for the PostScript scale
    ASSERT_EQ(r.rows.size(), 16u);
    // One grey byte for each of the four source pixels, with the ramp's values unchanged: nothing
    // is scaled or dithered on this path.
    for (std::size_t y = 0; y < r.rows.size(); ++y) EXPECT_EQ(r.rows[y], Bytes(4, uint8_t(y * 16))) << y;
}

TEST_F(PrintJobTest, BottomUpRowsComeInStoredOrderWithTheTopCropLeftOut) {
    make_ramp("RAMP.BMP", "BMP3:");
    EXPECT_EQ(QV_PRANY("/NRAMP.BMP /OD2 /IT10"), "00");
    const Recording& r = recording();
    EXPECT_TRUE(r.bottom_up);
    ASSERT_EQ(r.rows.size(), 6u);
    // /IT10 leaves picture rows 10 to 15. The file stores the lowest row first, so the values run
    // from 15 x 16 = 240 down to 10 x 16 = 160.
    for (std::size_t i = 0; i < r.rows.size(); ++i) EXPECT_EQ(r.rows[i], Bytes(4, uint8_t((15 - i) * 16))) << i;
}

TEST_F(PrintJobTest, ColourInkJetsTakeBottomUpRowsTopFirst) {
    make_ramp("RAMP.BMP", "BMP3:");
    // /SO prints one dot per pixel and /DS0 turns dithering off, so that each dot follows from one
    // grey. The driver's top margin is already 0, so no row is skipped, and /AL0 replaces its left
    // margin of 20.
    EXPECT_EQ(QV_PRANY("/NRAMP.BMP /OD3 /SO /DS0 /AL0 /IB5"), "00");
    const Recording& r = recording();
    ASSERT_EQ(r.rows.size(), 6u);
    // The picture's top rows 0 to 5, darkest first, as ink-jet colour indices:
    // greys print black or white, never a colour.
    EXPECT_EQ(r.placement.rows, 6);
    std::vector<uint8_t> first_dots;
    for (const Bytes& row : r.rows) first_dots.push_back(row[0]);
    // The greys 0, 16, 32 and 48 come out as index 0, and 64 and 80 as index 7.
    EXPECT_EQ(first_dots, (std::vector<uint8_t>{0, 0, 0, 0, 7, 7}));
}

TEST_F(PrintJobTest, RefusalsAndStopsBeforeAnyByte) {
    make_ramp("RAMP.GIF");
    pc_.dir().write("TEXT.GIF", "just some text");
    struct Case {
        const char* command;
        const char* answer;
    };
    // Out-of-range values such as /WL99, /IT20 or /X0 are normally corrected and printed; with /V
    // they stop the job, which is why those rows carry it. An unknown driver, a resolution of zero
    // or less, an unreadable picture and an output that cannot be opened refuse the job without
    // /V.
    const Case cases[] = {
        {"/NRAMP.GIF /OD9", "71"},
        {"/NRAMP.GIF /V /WL99", "03"},
        {"/NRAMP.GIF /V /IT20", "08"},
        {"/NRAMP.GIF /V /X0", "14"},
        {"/NRAMP.GIF /POS0:0", "61"},
        {"/NRAMP.GIF /DPI0", "71"},  // no dots to print with
        {"/NRAMP.GIF /OD2 /DPI-300", "71"},
        {"/NRAMP.GIF /OD3 /DPI0", "71"},
        {"/O /OD1 /DPI-1", "71"},
        {"/NTEXT.GIF", "13"},
        {"/NMISSING.GIF", "13"},
        {"/NRAMP.GIF /PRNODIR\\OUT.PRN", "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        recording() = Recording{};
        EXPECT_EQ(QV_PRANY(c.command), c.answer);
        // Not even the header may have been sent, since a printer that received one would be left
        // waiting within a page.
        EXPECT_TRUE(recording().calls.empty());
        EXPECT_TRUE(recording().rows.empty());
    }
    // Checked once after all cases: none of them let a byte through to the standard printer.
    EXPECT_EQ(printed(), "");
}

// "C:\.\.\...\NAME" of exactly `length` characters: its first 63 characters
// are a name too, so a cut name would be written.
std::string output_name_of_length(std::size_t length, const std::string& name) {
    // Each added pair of characters names the same directory again, so the path gets longer but
    // still leads to the same file. As it grows by two, length - 3 - name.size() must be even: 63
    // - 3 - 8 = 52 works for OUT1.PRN, and 64 needs the nine characters of OUT12.PRN.
    std::string path = "C:";
    while (path.size() + 2 + 1 + name.size() <= length) path += "\\.";
    return path + "\\" + name;
}

TEST_F(PrintJobTest, OutputNamesAreNeverCut) {
    make_ramp("RAMP.GIF");
    struct Case {
        std::size_t length;
        const char* answer;
        const char* file;
        bool written;
    } cases[] = {{63, "00", "OUT1.PRN", true}, {64, "71", "OUT12.PRN", false}, {200, "71", "OUT12.PRN", false}};
    // 63 characters is the longest name accepted. From 64 on both commands answer 71 and must not
    // create a file.
    for (const Case& c : cases) {
        const std::string name = output_name_of_length(c.length, c.file);
        ASSERT_EQ(name.size(), c.length);
        SCOPED_TRACE(name);
        recording() = Recording{};
        EXPECT_EQ(QV_PRANY("/NRAMP.GIF /WB1 /PR" + name), std::string(c.answer));
        EXPECT_EQ(QV_PSTEXT("/PR" + name + " /Stext"), std::string(c.answer));
        EXPECT_EQ(recording().calls.empty(), !c.written);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(pc_.dir().path()))
            files.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected{"RAMP.GIF", "ramp.pgm"};
        // OUT1.PRN belongs at the front because capitals sort before small letters and O before R.
        if (c.written) expected.insert(expected.begin(), c.file);
        EXPECT_EQ(files, expected);  // no file under a cut name
        // The next case expects only the two picture files. Removing a file that was never written
        // is not an error.
        std::filesystem::remove(pc_.dir().path() / c.file);
    }
    EXPECT_EQ(printed(), "");
    // A picture name one character too long: its first 63 characters name
    // RAMP.GIF, which must not be printed in its place.
    const std::string picture = output_name_of_length(63, "RAMP.GIF");
    ASSERT_EQ(picture.size(), 63u);
    recording() = Recording{};
    EXPECT_EQ(QV_PRANY("/N" + picture + "X /WB1"), "71");
    EXPECT_TRUE(recording().calls.empty());
    // The same name without the extra character is accepted, which shows that the length alone
    // caused the refusal.
    EXPECT_EQ(QV_PRANY("/N" + picture + " /WB1"), "00");
}

// A corrected value is reported in the answer, but the picture is printed all the same unless /V
// asks for a stop.
TEST_F(PrintJobTest, CorrectedProblemsStillPrint) {
    make_ramp("RAMP.GIF");
    for (const char* command : {"/NRAMP.GIF /BR300 /WB1", "/NRAMP.GIF /X0 /WB1", "/NRAMP.GIF /PS7 /WB1",
                                "/NRAMP.GIF /WL99 /WB1"}) {
        SCOPED_TRACE(command);
        recording() = Recording{};
        const std::string answer = *QV_PRANY(command);
        EXPECT_NE(answer, "00");
        EXPECT_FALSE(recording().rows.empty());
    }
    // A start without its length: the whole file is printed, and the switch answers 71.
    recording() = Recording{};
    EXPECT_EQ(QV_PRANY("/NRAMP.GIF /POS10 /WB1"), "71");
    EXPECT_FALSE(recording().rows.empty());
    recording() = Recording{};
    EXPECT_EQ(QV_PRANY("/NRAMP.GIF /POS10 /V"), "71");
    EXPECT_TRUE(recording().rows.empty());
}

TEST_F(PrintJobTest, EscStopsTheRowsButEndsThePage) {
    make_ramp("RAMP.GIF");
    for (const char* command : {"/NRAMP.GIF /OD2", "/NRAMP.GIF /OD2 /V"}) {
        SCOPED_TRACE(command);
        recording() = Recording{};
        // Character 0x1B with scan code 0x01 is the Esc key. It is in the keyboard buffer before
        // the job starts, so the very first check between rows finds it.
        pc_->keyboard.put({0x1B, 0x01});
        // Stopping by Esc counts as success without /V and answers 20 with it.
        EXPECT_EQ(QV_PRANY(command), std::string(command).ends_with("/V") ? "20" : "00");
        EXPECT_TRUE(recording().rows.empty());
        // The steps after the rows still run, so that a page begun with a header is completed and
        // the next job starts on a fresh one.
        EXPECT_EQ(recording().calls, (std::vector<std::string>{"header", "trailer", "page end", "closing"}));
    }
}

TEST_F(PrintJobTest, TwoJobsToThePrinterArriveInOrder) {
    make_ramp("A.GIF");
    make_ramp("B.GIF");
    EXPECT_EQ(QV_PRANY("/NA.GIF /WB1"), "00");
    EXPECT_EQ(QV_PRANY("/NB.GIF /OD2"), "00");
    EXPECT_EQ(printed(), "[A.GIF][B.GIF]");
}

TEST_F(PrintJobTest, NamedOutputFileReceivesTheJobAndTheDefaultComesBack) {
    make_ramp("A.GIF");
    EXPECT_EQ(QV_PRANY("/NA.GIF /PRJOB.PRN /WB1"), "00");
    EXPECT_EQ(pc_.dir().read("JOB.PRN"), "[A.GIF]");
    EXPECT_EQ(current_output_name(), "prn");
    // A job sent to a named file must leave the standard printer's stream empty.
    EXPECT_EQ(printed(), "");
}

TEST_F(PrintJobTest, RunningOutOfMemoryIsEighty) {
    make_ramp("A.GIF");
    const std::size_t in_use = block_pool_stats().bytes_in_use;
    // The growing room lets the job get further each time before an allocation fails, so different
    // clean-up paths run; the fixture's destructor then checks that their blocks came back.
    for (std::size_t room : {0, 200, 2000, 9000}) {
        SCOPED_TRACE(room);
        // The extra 1 keeps the limit from being 0, the value that is passed below to end the
        // restriction.
        block_pool_set_limit(in_use + room + 1);
        const std::string answer = *QV_PRANY("/NA.GIF /OD3");
        // Lifted before the answer is checked, so that neither the checks nor the tear-down run
        // short of memory.
        block_pool_set_limit(0);
        // A reader may also fail a row for want of memory (13).
        EXPECT_TRUE(answer == "80" || answer == "81" || answer == "13") << answer;
    }
}

// The fixture is empty because each test builds its own machine with its own PIXMATE_PRN. It does
// not look after the driver override either: a test that sets one must take it back itself.
class PrinterDeviceTest : public ::testing::Test {};

TEST_F(PrinterDeviceTest, StandardPrinterGoesWherePixmatePrnSays) {
    ScratchDir out;
    const std::string target = (out.path() / "printed.bin").string();
    // A plain value is a file name, and one that starts with a bar is a command that gets the
    // bytes on its standard input.
    const std::string settings_for[] = {target, "|tee " + target, "|dd of=" + target + " status=none"};
    for (const std::string& prn : settings_for) {
        SCOPED_TRACE(prn);
        // Without this, what the previous setting wrote could make the next one pass.
        std::filesystem::remove(target);
        {
            // The inner scope matters: the machine has to be gone, and its print stream ended,
            // before the target is read.
            TestMachine pc{{"PIXMATE_PRN", prn}};
            recording() = Recording{};
            override_print_driver(&recording_driver);
            std::string pgm = "P5\n2 2\n255\n" + std::string(4, '\x80');
            auto source = pc.dir().write("p.pgm", pgm);
            ASSERT_TRUE(imagemagick({source.string(), (pc.dir().path() / "A.GIF").string()}));
            EXPECT_EQ(QV_PRANY("/NA.GIF /WB1"), "00");
            EXPECT_EQ(QV_PRANY("/NA.GIF /OD1"), "00");
            override_print_driver(nullptr);
        }
        // tee and dd both empty their target when they start, so finding two names shows that one
        // command received both jobs.
        EXPECT_EQ(testing_support::read_file(target), "[A.GIF][A.GIF]");
    }
}

// Each destination twice: a failed job does not spoil the next one, and a
// spooler is started once per job, never again within it.
TEST_F(PrinterDeviceTest, LostOutputIsNeverSuccess) {
    ScratchDir out;
    for (const testing_support::PrinterDestination& d : testing_support::printer_destinations(out)) {
        SCOPED_TRACE(d.what);
        std::filesystem::remove(out.path() / "recorded");
        {
            TestMachine pc{{"PIXMATE_PRN", d.prn}, {"PIXMATE_PRINT_TIMEOUT", testing_support::short_give_up_time}};
            auto source = pc.dir().write("p.pgm", "P5\n8 8\n255\n" + std::string(64, '\x40'));
            ASSERT_TRUE(imagemagick({source.string(), (pc.dir().path() / "A.GIF").string()}));
            for (int job = 0; job < 2; ++job) {
                EXPECT_EQ(QV_PRANY(std::string(testing_support::destination_job) + d.switches), d.answer);
            }
        }
        // This destination keeps nothing that could be compared; its answers were the whole test.
        if (d.recorded_file.empty()) continue;
        const std::string recorded = out.read(d.recorded_file);
        if (d.recorded_bytes != 0) {
            EXPECT_EQ(recorded.size(), 2 * d.recorded_bytes);
        } else {  // both jobs whole
            ASSERT_FALSE(recorded.empty());
            // Both jobs are the same command, so the first half must equal the second. An odd
            // total fails as well, since the halves then differ in length.
            EXPECT_EQ(recorded.substr(0, recorded.size() / 2), recorded.substr(recorded.size() / 2));
        }
    }
}

// A driver whose header alone is more than a pipe holds.
void large_header(const PrintJob&, const PixelRect&, const PixelRect&, const ImageHeader&) {
    // Linux pipes hold 65536 bytes by default, so this write cannot finish unless the other side
    // reads.
    output_write(std::string(300000, 'x').c_str());
}
void no_row(const PrintJob&, std::span<const uint8_t>, std::span<uint8_t>) {}
void no_step(const PrintJob&) {}
constexpr PrintDriver large_header_driver{large_header, no_row, no_step, no_step, no_step};

TEST_F(PrinterDeviceTest, EscGivesUpAWriteThatTheSpoolerDoesNotTake) {
    // sleep never reads its input, so the pipe fills up and the write has to wait.
    TestMachine pc{{"PIXMATE_PRN", "|sleep 30"}};
    auto source = pc.dir().write("p.pgm", "P5\n2 2\n255\n" + std::string(4, '\x80'));
    ASSERT_TRUE(imagemagick({source.string(), (pc.dir().path() / "A.GIF").string()}));
    override_print_driver(&large_header_driver);
    // Esc is already waiting when the write gets stuck, so the job must look at the keyboard while
    // it waits for the pipe and not only between rows.
    pc->keyboard.put({0x1B, 0x01});
    const auto started = std::chrono::steady_clock::now();
    // Here Esc answers 20 even without /V, unlike a stop between rows: part of the output was
    // lost.
    EXPECT_EQ(QV_PRANY("/NA.GIF"), "20");
    // Ten seconds is also well below the 30 after which sleep would end by itself and break the
    // pipe.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));  // not the give-up time
    override_print_driver(nullptr);
}

TEST_F(PrinterDeviceTest, FlushAnswersForTheSpoolersVerdict) {
    // grep finds no match and exits with 1, which becomes 60; cat exits with 0. Only the first
    // element needs to spell out std::pair, as the list takes its type from it.
    for (const auto& [spooler, answer] : {std::pair{"|grep -q no-such-text-anywhere", "60"}, {"|cat", "00"}}) {
        SCOPED_TRACE(spooler);
        TestMachine pc{{"PIXMATE_PRN", spooler}};
        // The eject gives the command something to read and answers 00 in both cases, because the
        // command's exit status is known only once the stream is ended.
        EXPECT_EQ(QV_PREJECT(""), "00");
        EXPECT_EQ(QV_PRFLUSH(""), answer);
        EXPECT_EQ(QV_PRFLUSH(""), "00");  // nothing more to end
    }
}

// A spooler that keeps every job it is given in a file of its own.
TEST(PrintJobOutput, OneJobIsOneSpoolerJob) {
    ScratchDir jobs;
    // mktemp makes a new file each time the script is started, so the number of files is the
    // number of times a spooler was run.
    const auto spooler = jobs.write("spool.sh", "#!/bin/sh\nexec cat > \"$(mktemp " + jobs.str() + "/job.XXXXXX)\"\n");
    std::filesystem::permissions(spooler, std::filesystem::perms::owner_all);
    struct Case {
        const char* driver;
        std::string job_end;
    } cases[] = {{"/OD0", "\x1B&a0R"}, {"/OD2", "showpage\r\n%%Trailer\r\n%%EOF\r\n"}, {"/OD3", "\f"}};
    // The expected endings show that the printer language's own last bytes are in the same spooler
    // job as the page, not left over for the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        TestMachine pc{{"PIXMATE_PRN", "|" + spooler.string()}};
        auto source = pc.dir().write("p.pgm", "P5\n8 8\n255\n" + std::string(64, '\x40'));
        ASSERT_TRUE(imagemagick({source.string(), (pc.dir().path() / "A.GIF").string()}));
        // /FP sets flush_network, and each job then reaches a spooler of its own. The machine is
        // still alive when the files are read below, so a job has to be complete when its command
        // returns.
        for (int job = 0; job < 2; ++job) EXPECT_EQ(QV_PRANY(std::string("/NA.GIF /WR1 /WB1 /FP ") + c.driver), "00");
        std::vector<std::string> recorded;
        for (const auto& entry : std::filesystem::directory_iterator(jobs.path())) {
            // The script lies in the same directory as the files it makes.
            if (entry.path().filename() == "spool.sh") continue;
            recorded.push_back(testing_support::read_file(entry.path()));
            // Cleared for the next driver, which again expects exactly two files.
            std::filesystem::remove(entry.path());
        }
        ASSERT_EQ(recorded.size(), 2u);
        // The order of the listing does not matter here, since the two jobs must be identical.
        EXPECT_EQ(recorded[0], recorded[1]);
        EXPECT_TRUE(recorded[0].ends_with(c.job_end)) << recorded[0].substr(recorded[0].size() - 40);
    }
}

// ---- With the printer languages ----

TEST(PrintJobOutput, ResolutionReachesThePrinterLanguage) {
    struct Case {
        const char* switches;
        std::string expected;
    };
    // The language is sent 150 and 300 as they are, but 400 goes out as 600, although
    // page_geometry counts the page at 400 dots an inch.
    const Case cases[] = {
        {"", "\x1B*t300R"},
        {" /DPI150", "\x1B*t150R"},
        {" /DPI400", "\x1B*t600R"},
        {" /OD2", "%!PS-Adobe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        TestMachine pc;
        std::string pgm = "P5\n8 8\n255\n" + std::string(64, '\x40');
        auto source = pc.dir().write("p.pgm", pgm);
        ASSERT_TRUE(imagemagick({source.string(), (pc.dir().path() / "A.GIF").string()}));
        EXPECT_EQ(QV_PRANY(std::string("/NA.GIF /WR1 /WB1") + c.switches), "00");
        pc->dos.end_print_stream();
        const std::string printed = pc.dir().read("PRN.OUT");
        EXPECT_NE(printed.find(c.expected), std::string::npos) << printed.substr(0, 80);
    }
}

// Ghostscript renders the page: the left half of the picture black, the
// right half white, the picture fitted to the page's width at its top.
TEST(PrintJobOutput, GhostscriptSeesThePictureOnThePage) {
    TestMachine pc;
    std::string pgm = "P5\n8 8\n255\n";
    // Columns 0 to 3 of each row are black and 4 to 7 white.
    for (int i = 0; i < 64; ++i) pgm += static_cast<char>(i % 8 < 4 ? 0 : 255);
    auto source = pc.dir().write("p.pgm", pgm);
    ASSERT_TRUE(imagemagick({source.string(), (pc.dir().path() / "A.GIF").string()}));
    EXPECT_EQ(QV_PRANY("/NA.GIF /OD2 /PRPAGE.PS"), "00");
    const auto page = pc.dir().path() / "PAGE.PS";
    const auto rendered = pc.dir().path() / "page.pgm";
    // At 10 dots an inch a letter page is 85 x 110 pixels, so a pixel position is simply tenths of
    // an inch.
    auto gs = testing_support::run_program(
        {"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-dFIXEDMEDIA",
         "-sDEVICE=pgmraw", "-r10", "-o", rendered.string(), page.string()});
    ASSERT_EQ(gs.status, 0) << gs.err;
    const std::string image = testing_support::read_file(rendered);
    // P5, width, height, maximum (comment lines skipped), one white space, then
    // one byte a pixel, top row first.
    std::vector<std::string> fields;
    std::size_t at_byte = 0;
    while (fields.size() < 4 && at_byte < image.size()) {
        if (image[at_byte] == '#') {
            // This stops on the line end itself, which the next round skips as white space. If
            // there is none, the position is past the end and the loop finishes.
            at_byte = image.find('\n', at_byte);
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(image[at_byte]))) {
            ++at_byte;
            continue;
        }
        const std::size_t end = image.find_first_of(" \t\r\n", at_byte);
        fields.push_back(image.substr(at_byte, end - at_byte));
        at_byte = end;
    }
    ASSERT_EQ(fields, (std::vector<std::string>{"P5", "85", "110", "255"}));
    // Exactly one white space is skipped. Skipping more could swallow pixels, since a pixel byte
    // may have the value of a blank or a line end.
    const std::size_t pixels = at_byte + 1;
    // Besides checking the page's size, this keeps the index in at() in range: its largest value
    // is 109 x 85 + 84 = 9349 of 9350 pixels.
    ASSERT_EQ(image.size(), pixels + 85 * 110);
    auto at = [&](int x, int y) { return static_cast<uint8_t>(image[pixels + static_cast<std::size_t>(y * 85 + x)]); };
    // The square picture is about as high as the page is wide, so it covers roughly the upper 85
    // rows. Row 40 crosses it, with the border between black and white near column 42, and row 100
    // lies below it.
    EXPECT_EQ(at(20, 40), 0);
    EXPECT_EQ(at(65, 40), 255);
    EXPECT_EQ(at(20, 100), 255);  // below the picture
}

// ---- The screen ----

TEST_F(PrintJobTest, ScreenPrintingReadsWhatTheScreenShows) {
    make_pattern("P.GIF", 24, 10);
    for (const char* mode : {"18", "41", "71"}) {
        SCOPED_TRACE(mode);
        // /SO shows the picture one screen dot per pixel, so screen position (x, y) can be
        // compared with white_at(x, y) directly.
        ASSERT_EQ(QV_ANY(std::string("/NP.GIF /SO /PF /M") + mode), "00000000");
        recording() = Recording{};
        EXPECT_EQ(QV_PRANY(std::string("/O /OD2 /M") + mode), "00");
        const Recording& r = recording();
        // An ASSERT, because the loops below index the first ten rows.
        ASSERT_GE(r.rows.size(), 10u);
        EXPECT_EQ(r.samples.cols, 640);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(r.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], white_at(x, y) ? 255 : 0)
                    << x << "," << y;
    }
}

// Mode 4's four colours on paper are the four the monitor shows.
TEST_F(PrintJobTest, PrintedCgaScreenMatchesTheScreen) {
    std::string ppm = "P6\n32 8\n255\n";
    const uint8_t colours[4][3] = {{0, 0, 0}, {85, 255, 255}, {255, 85, 255}, {255, 255, 255}};
    // Blocks of eight pixels cycle through the four colours and each row starts one colour further
    // on, so row 0 begins with black and row 1 with cyan.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) ppm.append(reinterpret_cast<const char*>(colours[(x / 8 + y) % 4]), 3);
    auto source = pc_.dir().write("four.ppm", ppm);
    ASSERT_TRUE(imagemagick({source.string(), (pc_.dir().path() / "FOUR.GIF").string()}));
    ASSERT_EQ(QV_ANY("/NFOUR.GIF /SO /PF /M4"), "00000000");
    // The screen is captured before printing, so the paper is compared with what was shown when
    // the job began.
    const machine::RgbImage shown = pc_->render();
    ASSERT_EQ(shown.width, 320);
    EXPECT_EQ(QV_PRANY("/O /OD1 /M4"), "00");
    const Recording& r = recording();
    ASSERT_EQ(r.rows.size(), 200u);
    // Counting gives one number in the failure message; a check per value could print up to 200 x
    // 320 x 3 = 192000 of them.
    int differ = 0, cyan = 0;
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x)
            for (std::size_t c = 0; c < 3; ++c) {
                const uint8_t on_screen = shown.rgb[(y * 320 + x) * 3 + c];
                // /OD1 rows hold three bytes a dot in the same colour order as the rendered image,
                // so the two can be compared byte by byte.
                differ += r.rows[y][x * 3 + c] != on_screen;
                // Counted once a pixel, at its red byte. Red 85 with green 255 fits only the cyan
                // of the four colours. Without this count, two equally blank images would also
                // agree.
                cyan += c == 0 && on_screen == 85 && shown.rgb[(y * 320 + x) * 3 + 1] == 255;
            }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(cyan, 0) << "the picture's light cyan is on the screen";
}

}  // namespace
}  // namespace engine
