/*
 * Checks the PCX reader and the DCX page lookup against outside decoders and against files whose
 * rows are known byte by byte. Pictures are generated, written into a TestMachine's directory and
 * read back under DOS names such as C:\X.PCX. A read goes through probe, which fills the
 * ImageHeader, then start, read_line for rising rows, and finish. For a container, set_window
 * chooses the bytes that count as the file, dcx_find_page turns a page number into a start and
 * length, and a second set_window lets the PCX reader see that page alone. The window and the
 * block pool outlive a single call, so tests put them back.
 */
#include "engine/readers/pcx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/base/file_window.h"
#include "engine/jobs/entries.h"
#include "engine/readers/dcx.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::decode_with_imagemagick;
using testing_support::first_difference;
using testing_support::imagemagick;
using testing_support::read_picture;
using testing_support::RgbPicture;
using testing_support::run_program;
using testing_support::TestMachine;

using Colour = std::array<uint8_t, 3>;

// A binary PPM whose pixel (x, y) is palette[index(x, y) mod the palette's size].
std::string make_ppm(int width, int height, const std::vector<Colour>& palette,
                     const std::function<int(int, int)>& index) {
    // The maximum value 255 makes each component one byte, so three bytes per pixel follow the
    // header directly, top row first. The index must not be negative, because it is cast to an
    // unsigned type before the modulo.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (uint8_t c : palette[static_cast<std::size_t>(index(x, y)) % palette.size()]) ppm += char(c);
    return ppm;
}

// `count` different colours (each component a bijection of the index).
std::vector<Colour> distinct_colours(int count) {
    // The factors 37, 91 and 53 are odd, so modulo 256 no component repeats for counts up to 256.
    // Index 7, for example, gives a first component of 7 * 37 + 11 = 270, stored as 14.
    std::vector<Colour> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back({uint8_t(i * 37 + 11), uint8_t(i * 91 + 40), uint8_t(i * 53 + 7)});
    return colours;
}

// Neighbouring pixels get different indexes, which keeps runs short, and the product term breaks
// the straight diagonal pattern. At (3, 2) it gives 21 + 26 + 1 = 48, which make_ppm reduces to
// entry 3 of a nine-colour palette.
int scatter(int x, int y) { return x * 7 + y * 13 + (x * y) % 5; }

// A tool's standard output, or "" when it failed.
std::string run_tool(const std::vector<std::string>& argv) {
    testing_support::RunResult run = run_program(argv);
    // A failure is recorded without ending the test, since a fatal assertion cannot be used in a
    // function that returns a value. The caller goes on with an empty string.
    EXPECT_EQ(run.status, 0) << argv[0] << ": " << run.err;
    return run.status == 0 ? run.out : "";
}

// Stores the low byte first, as PCX header words are: 300 (0x012C) becomes 2C 01. The string must
// already reach past at + 1, since nothing is appended.
void put_word(std::string& bytes, std::size_t at, uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// A PCX file written byte by byte: the 128-byte header, the coded data and
// optionally a closing block.
struct PcxLayout {
    // The defaults describe a valid 4 x 2 picture with one byte per pixel, and each case names
    // only what differs. Designated initialisers must follow declaration order, so moving a field
    // breaks the cases that name it.
    uint8_t bits = 8;
    uint8_t planes = 1;
    uint16_t width = 4;
    uint16_t height = 2;
    // Written as given and not checked against the width, which lets a case describe padded lines.
    uint16_t bytes_per_plane_line = 4;
    // Already run-length coded: a byte with its top two bits set holds a count in the low six bits
    // and repeats the byte after it, so C6 07 is six sevens. Lower bytes stand for themselves.
    std::vector<uint8_t> data{};
    uint16_t xmin = 0;
    uint16_t ymin = 0;
    uint16_t horizontal_resolution = 0;
    uint16_t vertical_resolution = 0;
};

std::string pcx_bytes(const PcxLayout& layout) {
    std::string bytes(128, '\0');
    bytes[0] = 10;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = char(layout.bits);
    put_word(bytes, 4, layout.xmin);
    put_word(bytes, 6, layout.ymin);
    // The right and bottom edges are inclusive, hence the - 1: xmin 100 with width 30 stores xmax
    // 129, and the reader has to add the 1 back.
    put_word(bytes, 8, uint16_t(layout.xmin + layout.width - 1));
    put_word(bytes, 10, uint16_t(layout.ymin + layout.height - 1));
    put_word(bytes, 12, layout.horizontal_resolution);
    put_word(bytes, 14, layout.vertical_resolution);
    // The 16-colour header palette gets the values 0, 5, 10 up to 235. They differ from the fixed
    // colours that HeaderFieldsFromTheFile expects for 2-bit pictures, so copying them there would
    // show.
    for (int i = 0; i < 48; ++i) bytes[16 + i] = char(i * 5);
    bytes[65] = char(layout.planes);
    put_word(bytes, 66, layout.bytes_per_plane_line);
    bytes.append(layout.data.begin(), layout.data.end());
    return bytes;
}

// Every row as the reader delivers it, in a buffer of exactly the line size.
// A row the data did not complete answers 0, the others 1: `whole_rows` of
// them come whole (-1: all).
std::vector<std::vector<uint8_t>> delivered_rows(const Reader& reader, const std::string& name, int whole_rows = -1) {
    ImageHeader header{};
    header.clear_for_probe();
    // A refused file gives no rows at all, which callers notice by the row count. finish also runs
    // after a failed probe or start.
    if (!reader.probe(name, header) || !reader.start(name, {})) {
        reader.finish();
        return {};
    }
    std::vector<std::vector<uint8_t>> rows;
    for (int16_t row = 0; row < header.height; ++row) {
        std::vector<uint8_t> line(reader.line_size(header));
        // The condition groups as (whole_rows < 0 || row < whole_rows) ? 1 : 0. With whole_rows 0
        // each row must therefore answer 0, and with -1 each must answer 1.
        EXPECT_EQ(reader.read_line(row, line), whole_rows < 0 || row < whole_rows ? 1 : 0) << "row " << row;
        rows.push_back(line);
    }
    reader.finish();
    return rows;
}

// Names the program that interprets the PCX data. The netpbm route still ends in ImageMagick, but
// only to load the PPM that pcxtoppm wrote, so both routes yield the same picture type.
enum class Oracle { imagemagick, netpbm };

// The picture as a tool that no one here wrote decodes it. ImageMagick 6
// shows 1-bit PCX pictures inverted (against netpbm and the source), so
// those are decoded with pcxtoppm.
std::optional<RgbPicture> decode_pcx(const TestMachine& pc, const std::filesystem::path& file, Oracle oracle) {
    if (oracle == Oracle::imagemagick) return decode_with_imagemagick(file);
    return decode_with_imagemagick(pc.dir().write("NETPBM.PPM", run_tool({"/usr/bin/pcxtoppm", file.string()})));
}

// The two fatal checks guard the dereferences below. They leave only this helper, so the calling
// test carries on after a failure.
void expect_same_picture(const std::optional<RgbPicture>& got, const std::optional<RgbPicture>& want) {
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(*got, *want) << first_difference(*got, *want);
}

// Each case makes a PPM, converts it with ppmtopcx and compares the reader's picture with that of
// the chosen tool. The header is checked first, so a wrong depth is reported apart from wrong
// pixels.
TEST(PcxReader, RowsEqualTheToolsDecodeOfNetpbmFiles) {
    struct Case {
        const char* what;
        int width;
        int height;
        int colours;
        std::vector<std::string> options;
        int16_t depth;
        int16_t bytes_per_line;
        Oracle oracle;
    };
    // For four planes the expected bytes_per_line is the length of one plane's line: 37 pixels
    // need 5 bytes and 320 need 40. The 1-bit and 8-bit cases expect -1 instead.
    const Case cases[] = {
        {"1 bit, plane lines of 13 bytes for 100 pixels", 100, 7, 2, {}, 1, -1, Oracle::netpbm},
        {"4 bits in four planes", 37, 9, 16, {}, 4, 5, Oracle::imagemagick},
        {"4 bits in four planes of 40 bytes", 320, 3, 16, {}, 4, 40, Oracle::imagemagick},
        {"8 bits with the palette block", 61, 11, 200, {}, 8, -1, Oracle::imagemagick},
        {"8 bits from few colours", 33, 5, 9, {"-8bit"}, 8, -1, Oracle::imagemagick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        std::vector<Colour> colours = c.colours == 2 ? std::vector<Colour>{{0, 0, 0}, {255, 255, 255}}
                                                     : distinct_colours(c.colours);
        auto ppm = pc.dir().write("IN.PPM", make_ppm(c.width, c.height, colours, scatter));
        std::vector<std::string> argv{"/usr/bin/ppmtopcx"};
        // Options go before the file name on the command line; only the last case has one.
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(ppm.string());
        auto file = pc.dir().write("X.PCX", run_tool(argv));

        ImageHeader header{};
        ASSERT_TRUE(read_picture(pcx_reader(), "C:\\X.PCX", &header).has_value());
        EXPECT_EQ(header.bits_per_pixel, c.depth);
        EXPECT_EQ(header.bytes_per_line, c.bytes_per_line);
        EXPECT_EQ(header.format_code, format_pcx);
        EXPECT_EQ(header.page_count, 1);
        EXPECT_EQ(header.bottom_up, 0);
        expect_same_picture(read_picture(pcx_reader(), "C:\\X.PCX"), decode_pcx(pc, file, c.oracle));
    }
}

TEST(PcxReader, EightBitsWithoutThePaletteBlockGetAGreyRamp) {
    TestMachine pc;
    auto ppm = pc.dir().write("IN.PPM", make_ppm(45, 13, distinct_colours(180), scatter));
    ASSERT_TRUE(imagemagick({ppm.string(), "-type", "palette", "PCX:" + (pc.dir().path() / "FULL.PCX").string()}));
    std::string full = testing_support::read_file(pc.dir().path() / "FULL.PCX");
    // Ensures that the subtractions of 769 below cannot wrap and that picture data remain between
    // the 128-byte header and the palette.
    ASSERT_GT(full.size(), 128u + 769u);
    // The closing block is a marker byte 12 followed by 256 entries of three bytes, 769 in all.
    // Cutting it off whole leaves the coded rows as they were.
    ASSERT_EQ(full[full.size() - 769], 12);
    pc.dir().write("BARE.PCX", full.substr(0, full.size() - 769));

    expect_same_picture(read_picture(pcx_reader(), "C:\\FULL.PCX"), decode_with_imagemagick(pc.dir().path() / "FULL.PCX"));

    // Without the block each pixel is its own index in grey; through the
    // block's colours those indexes give ImageMagick's picture.
    ImageHeader header{};
    auto bare = read_picture(pcx_reader(), "C:\\BARE.PCX", &header);
    ASSERT_TRUE(bare.has_value());
    // The ramp makes entry i equal to i, so a decoded grey value can serve as the pixel's index in
    // the loop below.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(header.palette[i * 3 + 1], i) << "entry " << i;
    const std::string block = full.substr(full.size() - 768);
    RgbPicture through_block = *bare;
    // Takes the first component of each grey pixel as its index and looks up three bytes in the
    // removed palette: index 5 reads bytes 15 to 17. A match proves that the indexes survived
    // without the block.
    for (std::size_t p = 0; p < bare->rgb.size(); p += 3)
        for (std::size_t c = 0; c < 3; ++c)
            through_block.rgb[p + c] = uint8_t(block[std::size_t(bare->rgb[p]) * 3 + c]);
    auto want = decode_with_imagemagick(pc.dir().path() / "FULL.PCX");
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(through_block, *want) << first_difference(through_block, *want);
}

TEST(PcxReader, DeliversHandMadeRowsInTheEngineLayout) {
    struct Case {
        const char* what;
        PcxLayout layout;
        std::vector<std::vector<uint8_t>> rows;
        int whole_rows = -1;  // rows the data complete; -1 all
    };
    // The first case holds six sevens: four fill row 0 and two start row 1, then 1 and 2 follow.
    // In the 1-bit case C4 F0 gives four bytes, two per row, and 84 (10000100) gives 1 0 0 0 0 1
    // for six pixels. For 2 bits, 1B splits into 0, 1, 2, 3. With four planes C5 FF covers the
    // planes of row 0 and the first of row 1; each plane's byte is delivered with a zero after it.
    const Case cases[] = {
        {"8-bit run crossing the row end", {.data = {0xC6, 7, 1, 2}}, {{7, 7, 7, 7}, {7, 7, 1, 2}}},
        {"run of count 0 gives nothing", {.height = 1, .data = {0xC0, 9, 3, 4, 5, 6}}, {{3, 4, 5, 6}}},
        {"file ending inside a row: the rest is 0", {.data = {5, 0xC2}}, {{5, 0, 0, 0}, {0, 0, 0, 0}}, 0},
        {"1-bit run over two rows, padding byte ignored",
         {.bits = 1, .width = 6, .height = 3, .bytes_per_plane_line = 2, .data = {0xC4, 0xF0, 0x84, 0x00}},
         {{1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0}, {1, 0, 0, 0, 0, 1}}},
        {"2 bits a pixel",
         {.bits = 2, .width = 5, .height = 1, .bytes_per_plane_line = 2, .data = {0x1B, 0x80}},
         {{0, 1, 2, 3, 2}}},
        {"four planes: a run crossing planes and the row end",
         {.bits = 1, .planes = 4, .width = 8, .bytes_per_plane_line = 1, .data = {0xC5, 0xFF, 0x0F, 0x00, 0xAA}},
         {{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, {0xFF, 0, 0x0F, 0, 0x00, 0, 0xAA, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        pc.dir().write("X.PCX", pcx_bytes(c.layout));
        auto rows = delivered_rows(pcx_reader(), "C:\\X.PCX", c.whole_rows);
        // Fatal, because the loop indexes both lists by the same row number. A file the reader
        // refused arrives here as zero rows.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The reader's line may be longer than the values listed, so only the leading part is
            // compared. line_size must be at least the listed length.
            std::vector<uint8_t> start(rows[r].begin(), rows[r].begin() + long(c.rows[r].size()));
            EXPECT_EQ(start, c.rows[r]) << "row " << r;
        }
    }
}

TEST(PcxReader, ProbeTakesOnlyLayoutsItCanDeliver) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        bool accepted;
    };
    // Each change edits a valid 4 x 2 file at header offsets: 3 is the bits, 4 the low byte of
    // xmin, 65 the planes and 66 the low byte of the plane line. Setting xmin to 9 puts it right
    // of xmax 3, and a plane line of 3 cannot hold four 8-bit pixels.
    const Case cases[] = {
        {"8 bits in one plane", [](std::string&) {}, true},
        {"1 bit in four planes", [](std::string& b) { b[3] = 1, b[65] = 4, b[66] = 1; }, true},
        {"manufacturer 11", [](std::string& b) { b[0] = 11; }, false},
        {"encoding 0", [](std::string& b) { b[2] = 0; }, false},
        {"4 bits in one plane", [](std::string& b) { b[3] = 4; }, false},
        {"1 bit in two planes", [](std::string& b) { b[3] = 1, b[65] = 2; }, false},
        {"24 bits: 8 bits in three planes", [](std::string& b) { b[65] = 3; }, false},
        {"plane line shorter than the width", [](std::string& b) { b[66] = 3; }, false},
        {"xmax left of xmin", [](std::string& b) { b[4] = 9; }, false},
        {"header cut short", [](std::string& b) { b.resize(60); }, false},
        {"empty file", [](std::string& b) { b.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        std::string bytes = pcx_bytes({.data = {1, 2, 3, 4, 5, 6, 7, 8}});
        c.change(bytes);
        pc.dir().write("X.PCX", bytes);
        ImageHeader header{};
        header.clear_for_probe();
        EXPECT_EQ(pcx_reader().probe("C:\\X.PCX", header), c.accepted);
    }
}

TEST(PcxReader, HeaderFieldsFromTheFile) {
    TestMachine pc;
    pc.dir().write("RES.PCX", pcx_bytes({.width = 30, .height = 20, .bytes_per_plane_line = 30, .xmin = 100,
                                         .ymin = 7, .horizontal_resolution = 300, .vertical_resolution = 150}));
    pc.dir().write("NORES.PCX", pcx_bytes({.bits = 2, .width = 8, .bytes_per_plane_line = 2,
                                           .horizontal_resolution = 300}));
    ImageHeader header{};
    header.clear_for_probe();
    ASSERT_TRUE(pcx_reader().probe("C:\\RES.PCX", header));
    // The file stores the edges 100 and 129, so 129 - 100 + 1 gives 30. A reader that took xmax
    // alone would fail here.
    EXPECT_EQ(header.width, 30);
    EXPECT_EQ(header.height, 20);
    EXPECT_EQ(header.source_width, 300);
    EXPECT_EQ(header.source_height, 150);
    EXPECT_EQ(header.planes, 0);

    // The header still holds the values of RES.PCX, so probe has to overwrite them. This file
    // gives a horizontal resolution of 300 but a vertical one of 0, and the pair is replaced by
    // 640 x 480 as a whole.
    ASSERT_TRUE(pcx_reader().probe("C:\\NORES.PCX", header));
    EXPECT_EQ(header.source_width, 640);
    EXPECT_EQ(header.source_height, 480);
    // Four RGB entries: black, cyan, magenta and white. Only these 12 bytes of the palette are
    // compared.
    const std::array<uint8_t, 12> cga{0, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 255};
    EXPECT_TRUE(std::equal(cga.begin(), cga.end(), header.palette.begin()));
}

TEST(PcxReader, RowsForwardOnlyAndRepeatedRowsLeaveTheLine) {
    TestMachine pc;
    std::vector<uint8_t> data;
    // Row r holds r * 10 to r * 10 + 3, so a line tells which row it came from. The largest value,
    // 53, is below C0 and needs no run coding.
    for (int row = 0; row < 6; ++row)
        for (int x = 0; x < 4; ++x) data.push_back(uint8_t(row * 10 + x));
    pc.dir().write("X.PCX", pcx_bytes({.height = 6, .data = data}));
    ImageHeader header{};
    header.clear_for_probe();
    ASSERT_TRUE(pcx_reader().probe("C:\\X.PCX", header));
    ASSERT_TRUE(pcx_reader().start("C:\\X.PCX", {}));
    std::array<uint8_t, 4> line{};
    // Starting at row 2 makes the reader pass over rows 0 and 1, which it still has to decode to
    // find where row 2 begins.
    ASSERT_EQ(pcx_reader().read_line(2, line), 1);
    EXPECT_EQ(line, (std::array<uint8_t, 4>{20, 21, 22, 23}));
    // The filler appears in no row. If it is still there after asking again for row 2 and then for
    // the earlier row 1, the reader answered 1 without writing to the line.
    line.fill(0xEE);
    EXPECT_EQ(pcx_reader().read_line(2, line), 1);
    EXPECT_EQ(pcx_reader().read_line(1, line), 1);
    EXPECT_EQ(line, (std::array<uint8_t, 4>{0xEE, 0xEE, 0xEE, 0xEE}));
    ASSERT_EQ(pcx_reader().read_line(5, line), 1);
    EXPECT_EQ(line, (std::array<uint8_t, 4>{50, 51, 52, 53}));
    pcx_reader().finish();
}

TEST(PcxReader, ReleasesEverythingAndFailsToStartWithoutMemory) {
    TestMachine pc;
    pc.dir().write("X.PCX", pcx_bytes({.data = {1, 2, 3, 4, 5, 6, 7, 8}}));
    const std::size_t blocks_before = block_pool_stats().blocks_in_use;
    EXPECT_TRUE(read_picture(pcx_reader(), "C:\\X.PCX").has_value());
    EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before);

    // Leaves just 100 more bytes to be had, too few for start. The check after it is not fatal, so
    // the limit is reset below even when it fails.
    block_pool_set_limit(block_pool_stats().bytes_in_use + 100);
    EXPECT_FALSE(pcx_reader().start("C:\\X.PCX", {}));
    // finish has to cope with a start that failed halfway and with being called twice. The block
    // count below shows that nothing was kept or released wrongly.
    pcx_reader().finish();
    pcx_reader().finish();
    block_pool_set_limit(0);
    EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before);
    std::array<uint8_t, 4> line{};
    EXPECT_EQ(pcx_reader().read_line(0, line), 0);
}

TEST(PcxReader, NameWithoutExtensionTriesDcxThenPcx) {
    TestMachine pc;
    pc.dir().write("PIC.PCX", pcx_bytes({.width = 3, .bytes_per_plane_line = 3, .data = {1, 2, 3, 4, 5, 6}}));
    ImageHeader header{};
    header.clear_for_probe();
    ASSERT_TRUE(pcx_reader().probe("C:\\PIC", header));
    EXPECT_EQ(header.width, 3);

    // A container whose first bytes are its magic number is no picture there.
    pc.dir().write("PIC.DCX", std::string("\xB1\x68\xDE\x3A", 4) + std::string(200, '\0'));
    // PIC.DCX now exists, but it begins with the container's magic number, so probe passes on to
    // PIC.PCX and its width of 3.
    ASSERT_TRUE(pcx_reader().probe("C:\\PIC", header));
    EXPECT_EQ(header.width, 3);

    // A plain PCX header under the DCX name is accepted, and the width changes from 3 to 5, which
    // proves that DCX comes first. No picture data are needed for a probe.
    pc.dir().write("PIC.DCX", pcx_bytes({.width = 5, .bytes_per_plane_line = 5}));
    ASSERT_TRUE(pcx_reader().probe("C:\\PIC", header));
    EXPECT_EQ(header.width, 5);
    EXPECT_FALSE(pcx_reader().probe("C:\\PIC.X", header));
}

TEST(PcxReader, NamesWithAndWithoutExtension) {
    // Only a dot in the last path component counts, so DIR.X\PIC has no extension. A bare final
    // dot counts as one, while a four-letter ending such as .TIFF does not.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\PIC", false},     {"C:\\PIC.PCX", true},  {"PIC.P", true},   {"C:\\DIR.X\\PIC", false},
        {"C:\\PICS\\A.TIFF", false}, {"A.", true},      {"", false},
    };
    for (auto [name, expected] : cases) EXPECT_EQ(has_extension(name), expected) << name;
}

TEST(PcxReader, OneBitA4PageIsIdentified) {
    TestMachine pc;
    auto pbm = pc.dir().write("A4.PBM", run_tool({"/usr/bin/pbmmake", "-white", "2480", "3508"}));
    pc.dir().write("A4.PCX", run_tool({"/usr/bin/ppmtopcx", pbm.string()}));
    // The answer gives width, height, bits per pixel and page count, each padded to a fixed width,
    // with a trailing space. The general entry and the PCX entry must agree.
    EXPECT_EQ(QV_ANYID("/NC:\\A4.PCX"), "00 PCX 2480 3508 01 001 ");
    EXPECT_EQ(QV_PCXID("/NC:\\A4.PCX"), "00 PCX 2480 3508 01 001 ");
}

// Three PCX pages of different sizes in one container.
class DcxFile : public ::testing::Test {
protected:
    void SetUp() override {
        const int sizes[3][2] = {{40, 6}, {23, 9}, {64, 5}};
        std::string table = std::string("\xB1\x68\xDE\x3A", 4);
        std::string body;
        // The table takes 20 bytes: the magic number, three offsets and the closing zero. Page 1
        // therefore starts at 20, and each later page at 20 plus the lengths of those before it.
        uint32_t at = 4 + 4 * 4;
        for (int i = 0; i < 3; ++i) {
            std::vector<Colour> colours{{0, 0, 0}, {255, 255, 255}};
            auto ppm = pc.dir().write("P.PPM", make_ppm(sizes[i][0], sizes[i][1], colours,
                                                         [i](int x, int y) { return (x / (i + 1) + y) % 2; }));
            std::string page = run_tool({"/usr/bin/ppmtopcx", ppm.string()});
            pages.push_back(pc.dir().write("PAGE" + std::to_string(i + 1) + ".PCX", page));
            offsets.push_back(int32_t(at + body.size()));
            body += page;
        }
        // Offsets are stored low byte first, and the zero entry added afterwards ends the list.
        for (int32_t offset : offsets)
            for (int b = 0; b < 4; ++b) table += char((offset >> (8 * b)) & 0xFF);
        table += std::string(4, '\0');
        bytes = table + body;
        pc.dir().write("FAX.DCX", bytes);
    }

    TestMachine pc;
    std::vector<int32_t> offsets;
    std::vector<std::filesystem::path> pages;  // each page also as a file of its own
    std::string bytes;
};

TEST_F(DcxFile, PagesRunToTheNextPageAndTheLastToTheEnd) {
    const int32_t size = int32_t(bytes.size());
    struct Case {
        int16_t page;
        bool found;
        int32_t start;
        int32_t length;
    };
    // A page's length is the distance to the next offset. The last page has no next one, and with
    // an open window its length stays -1, meaning up to the end of the file.
    const Case cases[] = {
        {1, true, offsets[0], offsets[1] - offsets[0]},
        {2, true, offsets[1], offsets[2] - offsets[1]},
        {3, true, offsets[2], -1},
        {4, false, 0, 0},
        {0, false, 0, 0},
    };
    ASSERT_TRUE(set_window(0, -1));
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        DcxPage page;
        ASSERT_EQ(dcx_find_page("C:\\FAX.DCX", c.page, &page), c.found);
        if (!c.found) continue;
        EXPECT_EQ(page.start, c.start);
        EXPECT_EQ(page.length, c.length);
        EXPECT_EQ(page.page_count, 3);
    }

    // Read through a window of the whole container: the last page ends with it.
    DcxPage windowed{0, size, 0};
    // The DcxPage goes in holding the container's start and length and comes back holding the
    // page's. As the container's length is known here, the last page gets a real length instead of
    // -1. The name has no extension and still leads to FAX.DCX.
    ASSERT_TRUE(dcx_find_page("C:\\FAX", 3, &windowed));
    EXPECT_EQ(windowed.start, offsets[2]);
    EXPECT_EQ(windowed.length, size - offsets[2]);
    EXPECT_FALSE(dcx_find_page("C:\\MISSING.DCX", 1, &windowed));
}

TEST_F(DcxFile, OffsetsCountFromTheContainersWindow) {
    const std::string junk(100, 'j');
    pc.dir().write("BIG.BIN", junk + bytes + junk);
    ASSERT_TRUE(set_window(100, int32_t(bytes.size())));
    DcxPage page{100, int32_t(bytes.size()), 0};
    ASSERT_TRUE(dcx_find_page("C:\\BIG.BIN", 3, &page));
    // Table offsets count from the container's first byte, so the 100 bytes in front are added.
    // The length stops at the container's end and leaves out the junk behind it.
    EXPECT_EQ(page.start, 100 + offsets[2]);
    EXPECT_EQ(page.length, int32_t(bytes.size()) - offsets[2]);

    ASSERT_TRUE(set_window(page.start, page.length));
    auto got = read_picture(pcx_reader(), "C:\\BIG.BIN");
    // Closes the window before the comparison, so that later reads see whole files again.
    window_off();
    expect_same_picture(got, decode_pcx(pc, pages[2], Oracle::netpbm));
}

TEST_F(DcxFile, EachPageReadsAsNetpbmDecodesIt) {
    for (int16_t number = 1; number <= 3; ++number) {
        SCOPED_TRACE("page " + std::to_string(number));
        // The lookup needs the whole container in view, so the window is opened fully before it is
        // narrowed to the page found.
        ASSERT_TRUE(set_window(0, -1));
        DcxPage page;
        ASSERT_TRUE(dcx_find_page("C:\\FAX.DCX", number, &page));
        ASSERT_TRUE(set_window(page.start, page.length));
        auto got = read_picture(pcx_reader(), "C:\\FAX.DCX");
        window_off();
        expect_same_picture(got, decode_pcx(pc, pages[std::size_t(number - 1)], Oracle::netpbm));
    }
}

TEST_F(DcxFile, IdentifyEntriesReportTheContainer) {
    // Width and height are those of the page asked for, while the last field is the container's
    // page count. Page 4 of 3 answers 13, and without /PN the first page is described.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/NC:\\FAX.DCX /PN3", "00 DCX 0064 0005 01 003 "},
        {"/NC:\\FAX.DCX /PN2", "00 DCX 0023 0009 01 003 "},
        {"/NC:\\FAX.DCX /PN4", "13"},
    };
    for (const auto& [arg, answer] : cases) EXPECT_EQ(QV_DCXID(arg), answer) << arg;
    EXPECT_EQ(QV_ANYID("/NC:\\FAX.DCX"), "00 DCX 0040 0006 01 003 ");
    EXPECT_EQ(QV_ANYID("/NC:\\FAX /PN2"), "00 DCX 0023 0009 01 003 ");
}

}  // namespace
}  // namespace engine
