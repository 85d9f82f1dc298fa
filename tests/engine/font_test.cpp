// The bitmap font: where its glyphs come from (ROM, built-in, font files),
// how they are fitted into the text cell of each mode, how long a font is
// kept, and how the text writer clips a run. Pixels are read back from the
// emulated screen; the ROM glyphs expected come from the console fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jobs/entries.h"
#include "engine/display/font/font.h"
#include "engine/display/text_writer.h"
#include "machine/bios/rom_fonts.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;

// The base addresses of the two text pages. The Hercules test writes to the mono page; the other
// tests use the colour page, which is the default of put_text.
constexpr uint32_t colour_text_page = 0xB8000;
constexpr uint32_t mono_text_page = 0xB0000;
// Bright white on a black background, so that lit can tell glyph pixels from the background.
constexpr uint8_t white_on_black = 0x0F;

// Writes character and attribute byte pairs straight into text memory with 80 columns a row: row
// 1, column 1 lies (80 + 1) * 2 = 162 bytes into the page. Nothing is clipped, so a text that
// passes column 79 runs on into the next row.
void put_text(TestMachine& pc, int row, int col, const std::string& text, uint8_t attribute,
              uint32_t page = colour_text_page) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint32_t at = page + static_cast<uint32_t>((row * 80 + col + static_cast<int>(i)) * 2);
        pc->write8(at, static_cast<uint8_t>(text[i]));
        pc->write8(at + 1, attribute);
    }
}

// A pixel counts as lit when one of its three colour bytes is not zero, whatever the colour. The
// coordinates are not checked, so they must lie within the image.
bool lit(const machine::RgbImage& screen, int x, int y) {
    const uint8_t* p = screen.rgb.data() + (static_cast<std::size_t>(y) * screen.width + x) * 3;
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

// The cell at pixel (x, y) as rows of '#' (lit) and '.'.
std::string shown_cell(const machine::RgbImage& screen, int x, int y, int width, int height) {
    std::string art;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) art += lit(screen, x + c, y + r) ? '#' : '.';
        art += '\n';
    }
    return art;
}

// A glyph of `glyph_height` rows of one byte in a cell: what does not fit is
// cut; the line-drawing characters 176 to 223 carry a stroke that reaches
// their last column on to the right edge, and their last row down to the
// bottom.
std::string fitted_cell(const uint8_t* glyph, int glyph_height, int width, int height, int code) {
    // Only these codes are extended. A 16-row glyph in a 19-row cell repeats its row 15 in rows 16
    // to 18 for code 179, while the same rows stay blank for 'A'.
    const bool line_character = code >= 176 && code <= 223;
    std::string art;
    for (int r = 0; r < height; ++r) {
        // A source of -1 marks a cell row below the glyph that stays blank.
        const int source = r < glyph_height ? r : (line_character ? glyph_height - 1 : -1);
        for (int c = 0; c < width; ++c) {
            bool set = false;
            // Bit 7 is the leftmost pixel. Columns from 8 on have no bit of their own: in a
            // 10-pixel cell, columns 8 and 9 repeat bit 0 of a line character and are blank for
            // other codes.
            if (source >= 0 && c < 8) set = glyph[source] & (0x80 >> c);
            if (source >= 0 && c >= 8) set = line_character && (glyph[source] & 1);
            art += set ? '#' : '.';
        }
        art += '\n';
    }
    return art;
}

// A font file: header, 255 bytes, then the glyphs from `first` on.
std::string font_file(uint8_t height, uint8_t width, uint8_t first, uint8_t last, uint8_t bytes_per_row,
                      const std::vector<uint8_t>& glyphs, const char* signature = "TR") {
    // The braces build the string from single characters, so the zero bytes stay in it. The header
    // takes 10 bytes, which puts the first glyph at offset 10 + 255 = 265.
    std::string bytes{signature[0], signature[1], static_cast<char>(height), static_cast<char>(width),
                      static_cast<char>(first), static_cast<char>(last), 0, 0, 0, static_cast<char>(bytes_per_row)};
    // The filler has bits set, so glyphs read from inside it would not come out blank.
    bytes += std::string(255, '\x55');
    bytes.append(glyphs.begin(), glyphs.end());
    return bytes;
}

// An 8 x 13 font for 'A' (a diagonal), 'B' (a frame) and code 179 (a
// vertical bar that ends in the last row).
std::vector<uint8_t> small_glyphs(uint8_t code) {
    // The rows start as zeros, so a code without a pattern below gets a blank glyph.
    std::vector<uint8_t> rows(13);
    for (int r = 0; r < 13; ++r) {
        // The diagonal wraps after eight rows: row 8 starts again at the leftmost pixel.
        if (code == 'A') rows[static_cast<std::size_t>(r)] = static_cast<uint8_t>(0x80 >> (r % 8));
        if (code == 'B') rows[static_cast<std::size_t>(r)] = (r == 0 || r == 12) ? 0xFF : 0x81;
        if (code == 179) rows[static_cast<std::size_t>(r)] = 0x18;
    }
    return rows;
}

// Puts the glyphs of the codes first to last one after the other, 13 bytes each; 'A' to 179 makes
// 115 glyphs. The counter is an int, so the loop would also end for a last code of 255.
std::string small_font_file(int first, int last) {
    std::vector<uint8_t> glyphs;
    for (int code = first; code <= last; ++code) {
        std::vector<uint8_t> rows = small_glyphs(static_cast<uint8_t>(code));
        glyphs.insert(glyphs.end(), rows.begin(), rows.end());
    }
    return font_file(13, 8, static_cast<uint8_t>(first), static_cast<uint8_t>(last), 1, glyphs);
}

// The first two characters of an answer are its result code. What follows can differ in length, so
// tests that care only for the code compare just these.
std::string code_of(std::string_view result) { return std::string(result.substr(0, 2)); }

// A font can outlive the job that loaded it, so it is released after each test, even one that
// stopped at a failed ASSERT. Otherwise the next test could draw with it.
struct FontTest : ::testing::Test {
    ~FontTest() override { release_font(); }
};

TEST_F(FontTest, RomFontsAreCutOrExtendedToTheCellOfEachMode) {
    struct Case {
        int16_t mode;
        int cell_width;
        int cell_height;
        int font_height;
    };
    // Where the cell is taller than the font, as in mode 30 with 16 rows in 24, the expected cell
    // depends on the code: line characters fill the rest and letters leave it blank.
    const Case cases[] = {
        {6, 8, 8, 8},      {14, 8, 8, 8},     {16, 8, 14, 14},   {18, 8, 19, 16}, {30, 10, 24, 16},
        {31, 12, 30, 16},  {40, 8, 16, 16},   {41, 8, 19, 16},   {43, 12, 30, 16}, {51, 8, 19, 16},
        {52, 10, 24, 16},  {71, 8, 19, 16},
    };
    const machine::bios::RomFonts rom = machine::bios::load_rom_fonts();
    // Letters, and line-drawing characters with strokes to the edges and none.
    const std::string text = "Ag\xB3\xC4\xC5\xC9\xBB\xDB\xB0\xDF\xE0";
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        TestMachine pc;
        // The text must be in the page before the job runs, as the job draws what it finds there.
        put_text(pc, 1, 1, text, white_on_black);
        ASSERT_EQ(QV_ANY("/GO /R /M" + std::to_string(c.mode)), "00000000");
        const machine::RgbImage screen = pc->render();
        const uint8_t* font = c.font_height == 8 ? rom.font8.data() : c.font_height == 14 ? rom.font14.data()
                                                                                          : rom.font16.data();
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The cast keeps codes above 127 positive. Where char is signed, 0xB3 would otherwise
            // be -77 and point before the start of the font.
            const int code = static_cast<uint8_t>(text[i]);
            SCOPED_TRACE("code " + std::to_string(code));
            const int x = (1 + static_cast<int>(i)) * c.cell_width;
            EXPECT_EQ(shown_cell(screen, x, c.cell_height, c.cell_width, c.cell_height),
                      fitted_cell(font + code * c.font_height, c.font_height, c.cell_width, c.cell_height, code));
        }
    }
}

TEST_F(FontTest, HorizontalLinesStayJoinedInTenPixelCells) {
    TestMachine pc;
    put_text(pc, 2, 3, "\xC4\xC4\xC4", white_on_black);
    ASSERT_EQ(QV_ANY("/GO /R /M30"), "00000000");
    const machine::RgbImage screen = pc->render();
    int line_rows = 0;
    // Row 2 of 24-pixel cells covers y 48 to 71, and columns 3 to 5 of 10-pixel cells cover x 30
    // to 59. A row whose first pixel is lit must be lit across all three cells, including columns
    // 8 and 9 of each.
    for (int y = 48; y < 72; ++y) {
        if (!lit(screen, 30, y)) continue;
        ++line_rows;
        for (int x = 30; x < 60; ++x) EXPECT_TRUE(lit(screen, x, y)) << "x " << x << " y " << y;
    }
    // Without this the test would pass if no line were drawn at all.
    EXPECT_GT(line_rows, 0);
    EXPECT_FALSE(lit(screen, 29, 48 + 8));
    EXPECT_FALSE(lit(screen, 60, 48 + 8));
}

TEST_F(FontTest, LowResolutionModesUseTheBuiltInFont) {
    // 0x01 and 0x1B lie below the built-in codes, 0xE0 and 0xFF above them.
    const std::string text = "\x01\x1B\x1C" "A\xDB\xDF\xE0\xFF";
    for (int16_t mode : {19, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TestMachine pc;
        put_text(pc, 0, 0, text, white_on_black);
        ASSERT_EQ(QV_ANY("/GO /R /M" + std::to_string(mode)), "00000000");
        const machine::RgbImage screen = pc->render();
        // Cells here are 4 x 8 pixels, half as wide as an 8-pixel glyph.
        auto cell = [&](int col) { return shown_cell(screen, col * 4, 0, 4, 8); };
        std::string blank_cell;
        for (int r = 0; r < 8; ++r) blank_cell += "....\n";
        EXPECT_EQ(cell(0), blank_cell);
        EXPECT_EQ(cell(1), blank_cell);
        EXPECT_NE(cell(2), blank_cell);
        EXPECT_NE(cell(3), blank_cell);
        // The full block and the upper half block have known shapes, so they are compared exactly;
        // for the two codes before them it is enough that something is drawn.
        EXPECT_EQ(cell(4), "####\n####\n####\n####\n####\n####\n####\n####\n");
        EXPECT_EQ(cell(5), "####\n####\n####\n####\n....\n....\n....\n....\n");
        EXPECT_EQ(cell(6), blank_cell);
        EXPECT_EQ(cell(7), blank_cell);
    }
}

TEST_F(FontTest, OnlyWholeCharactersThatFitTheScreenWidthAreDrawn) {
    struct Case {
        int16_t mode;
        int col;
        int count;
        int cell_width;
        int cell_height;
    };
    // Each run would end past column 80, for example 75 + 9 = 84, so its tail has to be dropped at
    // the right edge.
    const Case cases[] = {{41, 0, 90, 8, 19}, {41, 70, 20, 8, 19}, {30, 0, 90, 10, 24}, {19, 75, 9, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " col " + std::to_string(c.col));
        TestMachine pc;
        // The job only sets the mode and, through /FK, leaves its font loaded for the direct call
        // to draw_text.
        ASSERT_EQ(QV_ANY("/GO /R /FK /M" + std::to_string(c.mode)), "00000000");
        const std::string blocks(static_cast<std::size_t>(c.count), '\xDB');
        draw_text(reinterpret_cast<const uint8_t*>(blocks.data()), 15, 0, c.col, 2, c.mode, c.count);
        const machine::RgbImage screen = pc->render();
        const int top = 2 * c.cell_height;
        const int bottom = top + c.cell_height - 1;
        // Code 0xDB fills its whole cell, so the first pixel of the run and the last pixel of the
        // screen row show that it starts in its column and reaches the edge.
        EXPECT_TRUE(lit(screen, c.col * c.cell_width, top));
        EXPECT_TRUE(lit(screen, screen.width - 1, bottom));
        // Nothing spills into the row below.
        for (int x = 0; x < screen.width; ++x) EXPECT_FALSE(lit(screen, x, bottom + 1)) << "x " << x;
    }
}

TEST_F(FontTest, FontFilesThatAreNoFontsAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string code;
    };
    const std::vector<uint8_t> one_glyph(13, 0xFF);
    // Cutting at 265 + 20 leaves the glyph of 'A' and 7 of the 13 rows of 'B', and the file is
    // still accepted. The row length must match the width: one byte for 8 pixels, not two, and one
    // is too few for 9. The last case has a header that passes but needs 255 * 32 = 8160 bytes a
    // glyph, and answers 80 instead of 42.
    const Case cases[] = {
        {"a font", small_font_file('A', 'B'), "00"},
        {"glyphs cut short", small_font_file('A', 'B').substr(0, 265 + 20), "00"},
        {"another signature", font_file(13, 8, 'A', 'A', 1, one_glyph, "RT"), "42"},
        {"last code below the first", font_file(13, 8, 'B', 'A', 1, one_glyph), "42"},
        {"two bytes a row for 8 pixels", font_file(13, 8, 'A', 'A', 2, one_glyph), "42"},
        {"no bytes a row for 9 pixels", font_file(13, 9, 'A', 'A', 1, one_glyph), "42"},
        {"no width", font_file(13, 0, 'A', 'A', 0, {}), "42"},
        {"no height", font_file(0, 8, 'A', 'A', 1, {}), "42"},
        {"a header cut short", "TR\x0D\x08", "42"},
        {"an empty file", "", "42"},
        {"a table beyond a block", font_file(255, 255, 0, 0, 32, {}), "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine pc;
        pc.dir().write("F.FNT", c.bytes);
        EXPECT_EQ(code_of(*QV_ANY("/GO /R /FK /M41 /FLF.FNT")), c.code);
        // With /FK an accepted font stays loaded after the job; a refused file must leave none
        // behind.
        EXPECT_EQ(font_loaded(), c.code == "00");
        release_font();
    }
    TestMachine pc;
    EXPECT_EQ(code_of(*QV_ANY("/GO /R /M41 /FLMISSING.FNT")), "42");
}

TEST_F(FontTest, FontFilesAreFittedToTheCellOrDrawnAtTheirOwnSize) {
    struct Case {
        const char* switches;
        int cell_width;
        int cell_height;
    };
    // Without /FS the 8 x 13 glyph is fitted: mode 19 shows its top left 4 x 8 pixels, and mode 30
    // carries the bar of code 179 down through rows 13 to 23. With /FS the cells are 8 x 13 in
    // both modes.
    const Case cases[] = {{"/M41", 8, 19}, {"/M30", 10, 24}, {"/M19", 4, 8}, {"/M41 /FS", 8, 13}, {"/M30 /FS", 8, 13}};
    // The literal is split because C is a hex digit and would be read as part of the escape. The
    // file covers 'C' with a blank glyph.
    const std::string text = "AB\xB3" "C";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        TestMachine pc;
        pc.dir().write("F.FNT", small_font_file('A', 179));
        put_text(pc, 1, 1, text, white_on_black);
        ASSERT_EQ(QV_ANY(std::string("/GO /R /FLF.FNT ") + c.switches), "00000000");
        const machine::RgbImage screen = pc->render();
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int code = static_cast<uint8_t>(text[i]);
            SCOPED_TRACE("code " + std::to_string(code));
            const std::vector<uint8_t> glyph = small_glyphs(static_cast<uint8_t>(code));
            const int x = (1 + static_cast<int>(i)) * c.cell_width;
            EXPECT_EQ(shown_cell(screen, x, c.cell_height, c.cell_width, c.cell_height),
                      fitted_cell(glyph.data(), 13, c.cell_width, c.cell_height, code));
        }
    }
}

TEST_F(FontTest, AKeptFontServesTheNextJobOfTheSameModeUntilAFileIsNamed) {
    TestMachine pc;
    const machine::bios::RomFonts rom = machine::bios::load_rom_fonts();
    const std::vector<uint8_t> a = small_glyphs('A');
    const std::string file_a = fitted_cell(a.data(), 13, 8, 19, 'A');
    const std::string rom_a = fitted_cell(rom.font16.data() + 'A' * 16, 16, 8, 19, 'A');
    auto shown_a = [&] { return shown_cell(pc->render(), 0, 0, 8, 19); };
    // Each job starts from the text screen, as the front end's do.
    auto QV_ANY = [&](std::string_view command) {
        // The letter is written after this call and anew for every job, so each job finds it on
        // the text page.
        engine::QV_TEXT("");
        put_text(pc, 0, 0, "A", white_on_black);
        // The qualified name is needed, since the plain one would mean this lambda.
        return engine::QV_ANY(command);
    };
    pc.dir().write("F.FNT", small_font_file('A', 'A'));

    // Three jobs show how long a font lasts: the first keeps it, the second draws with it but has
    // no /FK and so drops it, and the third is back to the ROM font.
    ASSERT_EQ(QV_ANY("/GO /R /FK /M41 /FLF.FNT"), "00000000");
    EXPECT_EQ(shown_a(), file_a);
    ASSERT_EQ(QV_ANY("/GO /R /M41"), "00000000");
    EXPECT_EQ(shown_a(), file_a) << "the kept font is used again";
    ASSERT_EQ(QV_ANY("/GO /R /M41"), "00000000");
    EXPECT_EQ(shown_a(), rom_a) << "the last job did not keep it";

    ASSERT_EQ(QV_ANY("/GO /R /FK /M41 /FLF.FNT"), "00000000");
    // The new file has no 'A'. A blank cell therefore proves that naming a file reads it again,
    // even while a font is kept.
    pc.dir().write("F.FNT", small_font_file('B', 'B'));
    ASSERT_EQ(QV_ANY("/GO /R /FK /M41 /FLF.FNT"), "00000000");
    EXPECT_EQ(shown_a(), fitted_cell(std::vector<uint8_t>(13, 0).data(), 13, 8, 19, 'A')) << "the file is read again";
    // The font kept by the job before belongs to mode 41 and must not be used for mode 40.
    ASSERT_EQ(QV_ANY("/GO /R /FK /M40"), "00000000");
    EXPECT_EQ(shown_cell(pc->render(), 0, 0, 8, 16), fitted_cell(rom.font16.data() + 'A' * 16, 16, 8, 16, 'A'))
        << "another mode loads its own font";
}

TEST_F(FontTest, HerculesTextComesFromTheHerculesFontFile) {
    TestMachine pc({{"PIXMATE_VIDEO", "herc"}});
    put_text(pc, 1, 1, "AB\xB3", white_on_black, mono_text_page);
    // With no font file in place the job fails with 42 and does not fall back on another font.
    EXPECT_EQ(code_of(*QV_ANY("/GO /R /M99")), "42");
    pc.dir().write("QV_8X13.FNT", small_font_file('A', 179));
    ASSERT_EQ(QV_ANY("/GO /R /M99"), "00000000");
    const machine::RgbImage screen = pc->render();
    const std::string text = "AB\xB3";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int code = static_cast<uint8_t>(text[i]);
        const std::vector<uint8_t> glyph = small_glyphs(static_cast<uint8_t>(code));
        // Cells are 9 x 14, one pixel more than the glyph each way. The bar of 179 is carried into
        // the last row, while the right edge of 'B' is not carried into column 8, as 'B' is no
        // line character.
        EXPECT_EQ(shown_cell(screen, (1 + static_cast<int>(i)) * 9, 14, 9, 14), fitted_cell(glyph.data(), 13, 9, 14, code))
            << "code " << code;
    }
}

}  // namespace
}  // namespace engine
