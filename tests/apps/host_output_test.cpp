// What the hosts put out: the picture's place in a window, the speaker's
// wave, text colours, and pictures for a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "host/letterbox.h"
#include "host/square_wave.h"
#include "host/term_graphics.h"
#include "host/term_layout.h"
#include "host/term_picture.h"
#include "host/text_colours.h"

namespace {

// A picture that fits is enlarged by the largest whole factor both sides allow. One that doesn't
// is shrunk with its shape kept, neither side going below one pixel. A picture or output with a
// zero side gives an empty rectangle.
TEST(Letterbox, WholeScalesCentredAndShrinkingWhenTooSmall) {
    struct Case {
        int picture_width, picture_height, output_width, output_height;
        host::Rect expected;
    };
    // 320 x 200 in 1024 x 768 goes 3 times into each side, so it becomes 960 x 600 with bars of
    // (1024 - 960) / 2 = 32 and (768 - 600) / 2 = 84. 640 x 480 in 1000 x 240 is halved to 320 x
    // 240, which leaves 340 on the left. 2000 x 1 in 10 x 10 would shrink to less than a row, so
    // its height stays 1, and the odd gap of 9 rounds down to 4.
    const std::vector<Case> cases = {
        {720, 400, 720, 400, {0, 0, 720, 400}},
        {720, 400, 1024, 768, {152, 184, 720, 400}},
        {320, 200, 1024, 768, {32, 84, 960, 600}},
        {320, 200, 640, 1000, {0, 300, 640, 400}},
        {640, 480, 320, 400, {0, 80, 320, 240}},
        {640, 480, 1000, 240, {340, 0, 320, 240}},
        {1024, 768, 1, 1, {0, 0, 1, 1}},
        {2000, 1, 10, 10, {0, 4, 10, 1}},
        {0, 480, 100, 100, {}},
        {640, 480, 0, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.picture_width << "x" << c.picture_height << " in " << c.output_width
                                          << "x" << c.output_height);
        host::Rect place = host::letterbox(c.picture_width, c.picture_height, c.output_width, c.output_height);
        EXPECT_EQ(place, c.expected) << place.x << "," << place.y << " " << place.width << "x" << place.height;
    }
    // The smaller of the two quotients counts: 921 / 320 gives 2 and 691 / 200 gives 3, so the
    // scale is 2. An exact fit reaches the next factor, and the result stays at 1 for a picture
    // too large or without a size.
    EXPECT_EQ(host::whole_scale(320, 200, 921, 691), 2);
    EXPECT_EQ(host::whole_scale(320, 200, 960, 600), 3);
    EXPECT_EQ(host::whole_scale(1024, 768, 921, 691), 1);
    EXPECT_EQ(host::whole_scale(0, 0, 921, 691), 1);
}

TEST(SquareWave, PitchLengthAndSilence) {
    // 1000 Hz for 18.2 ticks' worth: one second is 18.2065 ticks.
    machine::Tone tone{1000, 182};
    auto wave = host::square_wave(tone, 44100, 1000);
    // 182 ticks = 182 * 65536 / 1193182 s = 9.9964 s.
    EXPECT_EQ(wave.size(), std::size_t(182) * 44100 * 65536 / 1193182);
    // 1000 periods have 2000 half-waves, and between 2000 half-waves lie 1999 changes. The
    // tolerance of 1 leaves room for where the last edge falls among the samples.
    int changes = 0;
    for (std::size_t i = 1; i < 44100; ++i) changes += wave[i] != wave[i - 1];
    EXPECT_NEAR(changes, 1999, 1);  // two changes a period over one second
    for (int16_t sample : wave) ASSERT_TRUE(sample == 1000 || sample == -1000);

    // Both a pitch of 0 and one of 30000 Hz, above the 22050 Hz that 44100 samples a second can
    // carry, must give silence of full length, so that a rest still takes its time.
    for (machine::Tone quiet : {machine::Tone{0, 18}, machine::Tone{30000, 18}}) {
        auto silence = host::square_wave(quiet, 44100, 1000);
        // Multiplying before dividing loses only the last fraction: 18 ticks make 43599 samples.
        // The product is about 52 thousand million, too large for a 32-bit int, hence the size_t
        // at the front.
        EXPECT_EQ(silence.size(), std::size_t(18) * 44100 * 65536 / 1193182);
        EXPECT_EQ(std::count(silence.begin(), silence.end(), 0), static_cast<long>(silence.size()));
    }
    // No ticks means no samples at all, even at an audible pitch; this differs from the silent
    // tones above, which keep their length.
    EXPECT_TRUE(host::square_wave({440, 0}, 44100, 1000).empty());
    // A tone of a whole day is cut rather than held in memory.
    EXPECT_EQ(host::square_wave({440, 0xFFFFFFFFu}, 8000, 1000).size(), std::size_t(30) * 8000);
}

TEST(TextColours, PcColoursInTheTerminalsOrder) {
    using host::ColourSupport;
    // Every foreground needs a pair with every background: 16 x 16 = 256 pairs for sixteen
    // colours, 8 x 8 = 64 for eight. Sixteen colours with only 64 pairs therefore fall back to
    // eight, and one pair fewer leaves no colour.
    EXPECT_EQ(host::colour_support(256, 65536), ColourSupport::sixteen);
    EXPECT_EQ(host::colour_support(16, 256), ColourSupport::sixteen);
    EXPECT_EQ(host::colour_support(16, 64), ColourSupport::eight);
    EXPECT_EQ(host::colour_support(8, 64), ColourSupport::eight);
    EXPECT_EQ(host::colour_support(8, 63), ColourSupport::none);
    EXPECT_EQ(host::colour_support(0, 0), ColourSupport::none);

    struct Case {
        uint8_t attribute;
        ColourSupport support;
        short foreground, background;  // terminal colours of the style's pair
        bool bold, reverse;
    };
    // PC blue (1) is the terminal's 4, PC brown (6) its yellow (3), PC yellow (14) its bright yellow (11).
    const std::vector<Case> cases = {
        {0x1E, ColourSupport::sixteen, 11, 4, false, false},
        {0x9E, ColourSupport::sixteen, 11, 12, false, false},  // bit 7 brightens the background
        {0x4F, ColourSupport::sixteen, 15, 1, false, false},
        {0x00, ColourSupport::sixteen, 0, 0, false, false},
        {0x1E, ColourSupport::eight, 3, 4, true, false},
        {0x9E, ColourSupport::eight, 3, 4, true, false},
        {0x07, ColourSupport::eight, 7, 0, false, false},
        {0x70, ColourSupport::none, 0, 0, false, true},
        {0x0F, ColourSupport::none, 0, 0, true, false},
        {0x17, ColourSupport::none, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // The attribute is a uint8_t, which a stream would print as a character; the cast shows it
        // as a hex number.
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.attribute) << " support " << int(c.support));
        host::TextStyle style = host::text_style(c.attribute, c.support);
        EXPECT_EQ(style.bold, c.bold);
        EXPECT_EQ(style.reverse, c.reverse);
        // Without colours there is no pair to look up, so the zeros in those rows are only fillers
        // and are not compared.
        if (c.support == ColourSupport::none) continue;
        EXPECT_GE(style.pair, 0);
        EXPECT_LT(style.pair, host::pair_count(c.support));
        // Turning the pair back into its colours checks that text_style and pair_colours agree,
        // without fixing how pairs are numbered.
        host::PairColours colours = host::pair_colours(style.pair, c.support);
        EXPECT_EQ(colours.foreground, c.foreground);
        EXPECT_EQ(colours.background, c.background);
    }
}

TEST(TermGraphics, RepliesTellWhatTheTerminalShows) {
    using host::TermGraphics;
    // Attribute 4 in the device attributes reply means sixel, and it must be a whole number: 14
    // does not count. A kitty OK decides for kitty, while a kitty error leaves the choice to the
    // attributes. A reply cut off before its final c counts for nothing, and a broken start does
    // not hide the good reply after it.
    const std::vector<std::pair<std::string, TermGraphics>> cases = {
        {"", TermGraphics::symbols},
        {"\x1b[?1;2c", TermGraphics::symbols},
        {"\x1b[?62;4;6;22c", TermGraphics::sixel},
        {"\x1b[?4c", TermGraphics::sixel},
        {"\x1b[?64;14c", TermGraphics::symbols},
        {"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", TermGraphics::kitty},
        {"\x1b_Gi=31;ENOENT:x\x1b\\\x1b[?62;4c", TermGraphics::sixel},
        {"\x1b[?62;4", TermGraphics::symbols},
        {"x\x1b[?\x1b[?1;4c", TermGraphics::sixel},
    };
    for (const auto& [replies, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(replies));
        EXPECT_EQ(host::graphics_from_replies(replies), expected);
    }
    // The device attributes are asked for last, so their reply ends the wait; a kitty answer alone
    // means more is still to come.
    EXPECT_TRUE(host::replies_complete("\x1b[?1;2c"));
    EXPECT_FALSE(host::replies_complete("\x1b_Gi=31;OK\x1b\\"));
}

// The kitty query goes only where it is answered: a terminal known to
// speak it, never through tmux or screen (which make it the pane title).
TEST(TermGraphics, TheKittyQueryGoesOnlyToTerminalsKnownToAnswerIt) {
    struct Case {
        host::TerminalEnvironment environment;
        bool kitty;
    };
    // One sign of a capable terminal is enough: its TERM, its program name or the kitty window.
    // One sign of a multiplexer outweighs them all, even if it is only the TERM name, as in the
    // rows with screen and with WezTerm under tmux-256color.
    const std::vector<Case> cases = {
        {{"xterm", "", false, false}, false},
        {{"xterm-256color", "", false, false}, false},
        {{"xterm-kitty", "", false, false}, true},
        {{"xterm-256color", "", true, false}, true},
        {{"xterm-256color", "WezTerm", false, false}, true},
        {{"xterm-ghostty", "ghostty", false, false}, true},
        // tmux or screen started in kitty: the variables are inherited.
        {{"tmux-256color", "tmux", true, true}, false},
        {{"xterm-kitty", "", true, true}, false},
        {{"screen", "", true, false}, false},
        {{"tmux-256color", "WezTerm", false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.term + " " + c.environment.term_program + (c.environment.kitty_window ? " kitty" : "") +
                     (c.environment.multiplexer ? " multiplexer" : ""));
        const std::string query = host::graphics_query(c.environment);
        EXPECT_EQ(query.find("\x1b_G") != std::string::npos, c.kitty);
        // The device attributes, which every terminal answers, come last.
        EXPECT_TRUE(query.ends_with("\x1b[c"));
    }
}

TEST(TermGraphics, TheQueryEndsWhenTheTerminalIsSilent) {
    // A pipe stands for a terminal that never answers.
    int fds[2];
    // The descriptors have no usable value if the pipe fails, so the test must stop here.
    ASSERT_EQ(::pipe(fds), 0);
    auto start = std::chrono::steady_clock::now();
    // The read end stays open during the call, since writing to a pipe without a reader raises
    // SIGPIPE.
    EXPECT_EQ(host::query_terminal_graphics(fds[1], host::TerminalEnvironment{}, std::chrono::milliseconds(50)),
              host::TermGraphics::symbols);
    // The bound is far above the 50 ms asked for, so a busy machine does not fail the test, but an
    // endless wait still would.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ::close(fds[0]);
    ::close(fds[1]);
}

// Sixel and kitty images carry their own colours whatever the text colours
// are (TERM=xterm says 8); symbols are text and take the text colours.
TEST(TermPicture, ImagesTakeFullColourSymbolsTheTextColours) {
    using host::TermColours;
    using host::TermGraphics;
    struct Case {
        TermGraphics graphics;
        const char* colour_term;
        int text_colours;
        TermColours expected;
    };
    // For symbols, "truecolor" or "24bit" outweighs the colour count, and a count of 0 still gives
    // the eight-colour set.
    const std::vector<Case> cases = {
        {TermGraphics::sixel, "", 8, TermColours::truecolor},
        {TermGraphics::sixel, "", 0, TermColours::truecolor},
        {TermGraphics::kitty, "", 256, TermColours::truecolor},
        {TermGraphics::symbols, "", 8, TermColours::indexed_8},
        {TermGraphics::symbols, "", 0, TermColours::indexed_8},
        {TermGraphics::symbols, "", 16, TermColours::indexed_16},
        {TermGraphics::symbols, "", 256, TermColours::indexed_256},
        {TermGraphics::symbols, "truecolor", 8, TermColours::truecolor},
        {TermGraphics::symbols, "24bit", 256, TermColours::truecolor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.graphics) << " '" << c.colour_term << "' " << c.text_colours);
        EXPECT_EQ(host::picture_colours(c.graphics, c.colour_term, c.text_colours), c.expected);
    }

    // A red picture in sixel, as the host draws it under TERM=xterm: its
    // colour register is defined as red (percentages), not left to the
    // terminal's default registers.
    machine::RgbImage red{16, 12, std::vector<uint8_t>(16 * 12 * 3, 0)};
    for (std::size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 255;
    const std::string sixel = host::term_picture(red, TermGraphics::sixel,
                                                 host::picture_colours(TermGraphics::sixel, "", 8), {8, 4, 8, 16});
    // In a sixel colour definition the 2 selects RGB and the parts run from 0 to 100, so a red of
    // 255 appears as 100.
    EXPECT_NE(sixel.find(";2;100;0;0"), std::string::npos) << ::testing::PrintToString(sixel);
}

TEST(TermPicture, SymbolRowsArePlacedByCursorMoves) {
    machine::RgbImage picture{64, 32, std::vector<uint8_t>(64 * 32 * 3, 0)};
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) picture.rgb[(y * 64 + x) * 3] = 255;  // red right half
    // 40 x 10 cells of 8 x 16 pixels make 320 x 160, exactly 5 times the 64 x 32 picture. The
    // output must therefore reach row 10 and never address row 11.
    host::TermSpace space{40, 10, 8, 16};
    std::string out = host::term_picture(picture, host::TermGraphics::symbols, host::TermColours::truecolor, space);
    ASSERT_FALSE(out.empty());
    // A line feed on the bottom row would scroll the screen, so rows are reached by cursor moves
    // alone.
    EXPECT_EQ(out.find('\n'), std::string::npos);
    EXPECT_EQ(out.rfind("\x1b[1;1H", 0), 0u);
    // 64 x 32 pixels in 8 x 16 cells with the aspect kept: 20 columns by 5 rows at most.
    // 64 x 32 pixels fill 40 x 10 cells of 8 x 16 pixels.
    EXPECT_NE(out.find("\x1b[10;1H"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[11;1H"), std::string::npos);
    EXPECT_NE(out.find("255;0;0"), std::string::npos);

    std::string sixel = host::term_picture(picture, host::TermGraphics::sixel, host::TermColours::truecolor, space);
    // ESC P opens the device control string that carries sixel data.
    EXPECT_NE(sixel.find("\x1bP"), std::string::npos);

    EXPECT_TRUE(host::term_picture(machine::RgbImage{}, host::TermGraphics::symbols, host::TermColours::indexed_8,
                                   space)
                    .empty());
    EXPECT_TRUE(host::term_picture(picture, host::TermGraphics::symbols, host::TermColours::indexed_8,
                                   host::TermSpace{0, 0, 0, 0})
                    .empty());
}

// The text page on a terminal: whole from 25 rows, without its spare row
// (23) on 24 rows, not at all below 24 rows or 80 columns.
TEST(TextLayout, RowsShownOnEachTerminalSize) {
    struct Case {
        int rows, columns;
        bool fits;
        int shown_rows;
        std::optional<int> row_22, row_23, row_24;  // where page rows 22-24 go
    };
    // On 24 rows, page row 23 is dropped and row 24 moves up to terminal row 23, while the rows
    // above keep their places. Extra rows or columns change nothing.
    const std::vector<Case> cases = {
        {25, 80, true, 25, 22, 23, 24},
        {40, 120, true, 25, 22, 23, 24},
        {24, 80, true, 24, 22, std::nullopt, 23},
        {24, 200, true, 24, 22, std::nullopt, 23},
        {23, 80, false, 0, std::nullopt, std::nullopt, std::nullopt},
        {25, 79, false, 0, std::nullopt, std::nullopt, std::nullopt},
        {0, 0, false, 0, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
        const host::TextLayout layout = host::TextLayout::for_terminal(c.rows, c.columns);
        EXPECT_EQ(layout.fits(), c.fits);
        EXPECT_EQ(layout.shown_rows(), c.shown_rows);
        EXPECT_EQ(layout.terminal_row(0), c.fits ? std::optional<int>(0) : std::nullopt);
        EXPECT_EQ(layout.terminal_row(22), c.row_22);
        EXPECT_EQ(layout.terminal_row(23), c.row_23);
        EXPECT_EQ(layout.terminal_row(24), c.row_24);
        EXPECT_EQ(layout.terminal_row(25), std::nullopt);
        EXPECT_EQ(layout.terminal_row(-1), std::nullopt);
        // Every terminal row the page takes leads back to the page row it shows.
        for (int row = 0; row < layout.shown_rows(); ++row) {
            const std::optional<int> page_row = layout.page_row(row);
            // This has to stop the test, as the next line dereferences the value.
            ASSERT_TRUE(page_row) << row;
            EXPECT_EQ(layout.terminal_row(*page_row), row);
        }
        // The first row past the page shows nothing. Where the page does not fit, shown_rows is 0,
        // so this asks about row 0 and the loop above never runs.
        EXPECT_EQ(layout.page_row(layout.shown_rows()), std::nullopt);
    }
}

TEST(TextLayout, TheSizeMessageFitsTheTerminalItSpeaksOf) {
    const std::vector<std::pair<int, int>> sizes = {{20, 60}, {24, 79}, {10, 20}, {3, 8}, {1, 1}, {100, 2}};
    for (const auto& [rows, columns] : sizes) {
        SCOPED_TRACE(::testing::Message() << columns << " x " << rows);
        const std::vector<std::string> lines = host::too_small_message(rows, columns);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), std::size_t(rows));
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), std::size_t(columns)) << line;
            // The space rejoins words that were wrapped onto separate lines, so the phrases below
            // are found wherever the breaks fall.
            joined += line + " ";
        }
        // Only from 20 columns and 10 rows must the message be complete, with the needed and the
        // present size, columns first: 60 x 20 for the first case. Smaller terminals need only get
        // some text that stays within their rows and columns.
        if (columns >= 20 && rows >= 10) {
            EXPECT_NE(joined.find("at least 80 x 24"), std::string::npos) << joined;
            EXPECT_NE(joined.find(std::to_string(columns) + " x " + std::to_string(rows)), std::string::npos) << joined;
        }
    }
    EXPECT_TRUE(host::too_small_message(0, 40).empty());
}

}  // namespace
