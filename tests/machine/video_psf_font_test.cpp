// Console fonts: both PSF versions with their Unicode tables, damaged files,
// and ROM fonts when the files are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/bios/psf_font.h"
#include "machine/bios/rom_fonts.h"

namespace {

using machine::bios::parse_psf;

// A PSF1 font of 256 glyphs, `height` rows, glyph g filled with byte g; with
// a table that gives glyph 1 the code points 263Ah and U+0041 after a
// sequence, and glyph 2 the code point 41h.
std::vector<uint8_t> psf1(uint8_t height, bool table) {
    std::vector<uint8_t> data{0x36, 0x04, static_cast<uint8_t>(table ? 0x02 : 0x00), height};
    for (int g = 0; g < 256; ++g) data.insert(data.end(), height, static_cast<uint8_t>(g));
    if (!table) return data;
    auto put = [&](uint16_t v) {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
    };
    put(0xFFFF);                                        // glyph 0: nothing
    put(0x263A), put(0xFFFE), put(0x0041), put(0xFFFF);  // glyph 1
    put(0x0041), put(0xFFFF);                           // glyph 2
    return data;
}

// A PSF2 font of 3 glyphs, 10 pixels wide (2 bytes a row), 4 rows; glyph 2
// lists U+00E9 in UTF-8 and a malformed byte.
std::vector<uint8_t> psf2() {
    std::vector<uint8_t> data{0x72, 0xB5, 0x4A, 0x86};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(0), put32(32), put32(1), put32(3), put32(8), put32(4), put32(10);
    for (int g = 0; g < 3; ++g) data.insert(data.end(), 8, static_cast<uint8_t>(0xA0 + g));
    const uint8_t table[] = {'a', 0xFF, 'b', 0xFE, 'c', 0xFF, 0x80, 0xC3, 0xA9, 0xFF};
    data.insert(data.end(), std::begin(table), std::end(table));
    return data;
}

TEST(VideoPsfFont, Version1WithUnicodeTable) {
    auto font = parse_psf(psf1(14, true));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->height, 14u);
    EXPECT_EQ(font->glyph_count, 256u);
    EXPECT_EQ(font->glyph_for(0x263A), 1u);
    EXPECT_EQ(font->glyph_for(0x41), 2u);  // the sequence in glyph 1 does not count
    EXPECT_FALSE(font->glyph_for(0x42));
    auto rows = font->glyph(0xC4);
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](uint8_t b) { return b == 0xC4; }));
    EXPECT_TRUE(font->glyph(256).empty());
}

TEST(VideoPsfFont, Version2WithUtf8Table) {
    auto font = parse_psf(psf2());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->width, 10u);
    EXPECT_EQ(font->bytes_per_row, 2u);
    EXPECT_EQ(font->glyph_for('a'), 0u);
    EXPECT_EQ(font->glyph_for('b'), 1u);
    EXPECT_FALSE(font->glyph_for('c'));
    EXPECT_EQ(font->glyph_for(0xE9), 2u);
    EXPECT_EQ(font->glyph(2)[0], 0xA2);
}

TEST(VideoPsfFont, DamagedFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> short_glyphs = psf1(16, false);
    short_glyphs.resize(short_glyphs.size() - 1);
    std::vector<uint8_t> zero_height = psf1(0, false);
    std::vector<uint8_t> huge_count = psf2();
    huge_count[16] = 0xFF, huge_count[17] = 0xFF, huge_count[18] = 0xFF, huge_count[19] = 0xFF;
    std::vector<uint8_t> wrong_glyph_size = psf2();
    wrong_glyph_size[20] = 7;
    std::vector<uint8_t> header_past_end = psf2();
    header_past_end[8] = 0xF0, header_past_end[11] = 0x7F;
    for (const Case& c : {Case{"empty", {}}, Case{"magic only", {0x36, 0x04}},
                          Case{"no magic", std::vector<uint8_t>(600, 0)}, Case{"short glyphs", short_glyphs},
                          Case{"zero height", zero_height}, Case{"huge count", huge_count},
                          Case{"wrong glyph size", wrong_glyph_size}, Case{"header past end", header_past_end}}) {
        EXPECT_FALSE(parse_psf(c.data)) << c.what;
    }
    // A table cut short keeps what it has.
    std::vector<uint8_t> cut = psf1(8, true);
    cut.resize(cut.size() - 3);
    auto font = parse_psf(cut);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyph_for(0x263A), 1u);
}

TEST(VideoPsfFont, MissingFontFilesLeaveBlankFontsAndAreNamed) {
    std::vector<std::string> unusable;
    machine::bios::RomFonts fonts = machine::bios::load_rom_fonts("/nonexistent/fonts", &unusable);
    auto blank = [](const auto& glyphs) { return std::all_of(glyphs.begin(), glyphs.end(), [](uint8_t b) { return b == 0; }); };
    EXPECT_TRUE(blank(fonts.font8));
    EXPECT_TRUE(blank(fonts.font14));
    EXPECT_TRUE(blank(fonts.font16));
    EXPECT_EQ(unusable.size(), 10u);
    EXPECT_NE(std::find(unusable.begin(), unusable.end(), "/nonexistent/fonts/default8x16.psf.gz"), unusable.end());
}

// The fonts the build put into the program are glyph for glyph what the
// console fonts give now.
TEST(VideoPsfFont, BuiltInFontsAreTheConsoleFonts) {
    std::vector<std::string> unusable;
    const machine::bios::RomFonts now = machine::bios::load_rom_fonts(machine::bios::console_font_directory, &unusable);
    if (!unusable.empty()) GTEST_SKIP() << "console-data is not installed: " << unusable.front();
    const machine::bios::RomFonts& built_in = machine::bios::builtin_rom_fonts();
    EXPECT_EQ(built_in.font8, now.font8);
    EXPECT_EQ(built_in.font14, now.font14);
    EXPECT_EQ(built_in.font16, now.font16);
    EXPECT_TRUE(std::any_of(built_in.font16.begin(), built_in.font16.end(), [](uint8_t b) { return b != 0; }));
}

TEST(VideoPsfFont, ConsoleFontsCoverCodePage437) {
    machine::bios::RomFonts fonts = machine::bios::load_rom_fonts();
    if (std::all_of(fonts.font16.begin(), fonts.font16.end(), [](uint8_t b) { return b == 0; }))
        GTEST_SKIP() << "console-data is not installed";
    // Every non-blank character of code page 437 has a glyph in each size,
    // apart from the few the console fonts lack at 8 and 14 rows.
    const std::vector<int> missing_small{0x9E, 0xA9, 0xEC, 0xEF, 0xF0};
    for (int ch = 1; ch < 256; ++ch) {
        if (ch == 0x20 || ch == 0xFF) continue;
        auto has = [&](const uint8_t* glyph, int height) {
            return std::any_of(glyph, glyph + height, [](uint8_t b) { return b != 0; });
        };
        EXPECT_TRUE(has(&fonts.font16[ch * 16], 16)) << ch;
        bool small_expected = std::find(missing_small.begin(), missing_small.end(), ch) == missing_small.end();
        EXPECT_EQ(has(&fonts.font14[ch * 14], 14), small_expected) << ch;
        EXPECT_EQ(has(&fonts.font8[ch * 8], 8), small_expected) << ch;
    }
}

}  // namespace
