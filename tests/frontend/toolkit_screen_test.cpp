/*
 * Exercises the toolkit's drawing, cursor, key and sound functions and checks what they leave in
 * the machine below them: text cells, the keyboard buffer, the timer and the speaker log. The
 * toolkit is a set of free functions that share a current colour, so what one test sets would
 * carry over to the next. The fixture therefore goes back to the default colour before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"
#include "tests/support/test_support.h"

namespace frontend::toolkit {
namespace {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { set_colour(""); }
    void TearDown() override { set_colour(""); }

    // Reads the machine's own text memory, so a check does not lean on the toolkit function it is
    // testing.
    machine::Cell cell(int row, int column) { return pc->text.at(row, column); }
    std::string row_text(int row, int column, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>(cell(row, column + i).ch);
        return text;
    }

    testing_support::TestMachine pc;
};

TEST_F(ScreenTest, ClearAndWriteUseTheCurrentColour) {
    set_colour("W+/B");
    clear_screen();
    // The low half of an attribute is the foreground and the high half the background: W+ is F and
    // B is 1. A plus after the background brightens that too, which makes RB+ a D further down.
    EXPECT_EQ(cell(24, 79).attr, 0x1F);
    set_colour("G+/RB+");
    write_text(2, 43, " VIEW");
    write_char(3, 2, 198);
    EXPECT_EQ(row_text(2, 43, 5), " VIEW");
    EXPECT_EQ(cell(2, 44).attr, 0xDA);
    EXPECT_EQ(cell(2, 47).attr, 0xDA);
    // The five characters end in column 47, so column 48 still has the colour of the cleared
    // screen.
    EXPECT_EQ(cell(2, 48).attr, 0x1F);
    EXPECT_EQ(cell(3, 2).ch, 198);
    set_colour("");
    write_text(0, 0, "x");
    EXPECT_EQ(cell(0, 0).attr, default_attribute);
}

TEST_F(ScreenTest, TextOffTheScreenIsClipped) {
    clear_screen();
    write_text(5, 77, "ABCDE");
    EXPECT_EQ(row_text(5, 77, 3), "ABC");
    EXPECT_EQ(cell(6, 0).ch, ' ');  // nothing wraps onto the next row
    // The first two characters fall left of column 0 and are dropped, which leaves Z in column 0.
    write_text(7, -2, "XYZ");
    EXPECT_EQ(cell(7, 0).ch, 'Z');
    write_text(25, 0, "never");
    write_text(-1, 0, "never");
    write_char(0, 80, 'Q');
    EXPECT_EQ(cell(24, 0).ch, ' ');
    // These two calls have nothing to compare; they only have to cope with edges beyond the screen
    // on every side or on the right and bottom.
    draw_box(-3, -3, 30, 90, BoxLines::single);  // all of it off the screen edges
    blank_rect(20, 70, 40, 100);
}

TEST_F(ScreenTest, BoxesDrawTheirLinesAndCorners) {
    clear_screen();
    set_colour("w/rb+");
    draw_box(1, 2, 21, 40, BoxLines::single);
    draw_box(10, 23, 16, 64, BoxLines::double_line);
    // The codes are the line-drawing characters of code page 437. The last two cells lie inside
    // the boxes and must be blank, since a box clears what it encloses.
    const struct {
        int row, column;
        uint8_t ch;
    } cells[] = {{1, 2, 218},   {1, 40, 191},   {21, 2, 192},  {21, 40, 217}, {1, 20, 196},  {11, 2, 179},
                 {10, 23, 201}, {10, 64, 187},  {16, 23, 200}, {16, 64, 188}, {10, 30, 205}, {13, 64, 186},
                 {2, 3, ' '},   {13, 30, ' '}};
    for (const auto& c : cells) {
        EXPECT_EQ(cell(c.row, c.column).ch, c.ch) << "at " << c.row << "," << c.column;
    }
    EXPECT_EQ(cell(1, 2).attr, 0xD7);
}

TEST_F(ScreenTest, BlankRectCoversItsCornersOnly) {
    set_colour("W/R");
    clear_screen();
    for (int row = 0; row < screen_rows; ++row) write_text(row, 0, std::string(80, '#'));
    set_colour("w/r+");
    blank_rect(11, 23, 15, 64);
    EXPECT_EQ(cell(11, 23).ch, ' ');
    EXPECT_EQ(cell(15, 64).ch, ' ');
    EXPECT_EQ(cell(15, 64).attr, 0xC7);
    // One neighbour is checked beyond each edge, so a rectangle too large by a single row or
    // column shows up.
    EXPECT_EQ(cell(10, 23).ch, '#');
    EXPECT_EQ(cell(11, 22).ch, '#');
    EXPECT_EQ(cell(16, 64).ch, '#');
    EXPECT_EQ(cell(15, 65).ch, '#');
}

TEST_F(ScreenTest, SavedScreenComesBackUnchanged) {
    set_colour("W+/RB+");
    clear_screen();
    write_text(12, 30, "KEEP ME");
    set_cursor(12, 37);
    show_cursor(false);
    // The saved state covers the cells with their colours, the cursor's place and whether it is
    // visible; all three are changed before the restore.
    SavedScreen saved = save_screen();

    set_colour("");
    clear_screen();
    draw_box(10, 10, 20, 70, BoxLines::double_line);
    show_cursor(true);
    restore_screen(saved);

    EXPECT_EQ(row_text(12, 30, 7), "KEEP ME");
    EXPECT_EQ(cell(20, 70).ch, ' ');
    EXPECT_EQ(cell(20, 70).attr, 0xDF);
    EXPECT_EQ(pc->text.cursor_row, 12);
    EXPECT_EQ(pc->text.cursor_col, 37);
    EXPECT_FALSE(pc->text.cursor_visible);
}

TEST_F(ScreenTest, KeysGoThroughTheBiosBuffer) {
    // Each code must survive the trip to a BIOS pair and back, and the same codes are then queued
    // in this order for the reads below.
    const int codes[] = {key::f2, key::ctrl_f5, key::alt_o, key::enter, key::esc, 'a', key::up, key::none};
    for (int code : codes) {
        EXPECT_EQ(key_code(bios_pair(code)), code) << code;
        ASSERT_TRUE(put_key(code));
    }
    // The pairs the BIOS gives for the keys the front end names.
    EXPECT_EQ(key_code(*machine::bios_key(machine::NamedKey::f10, machine::Shift::none)), key::f10);
    EXPECT_EQ(key_code(*machine::bios_key(machine::NamedKey::f8, machine::Shift::ctrl)), key::ctrl_f8);
    EXPECT_EQ(key_code(*machine::bios_key('x', machine::Shift::alt)), key::alt_x);
    EXPECT_EQ(key_code(*machine::bios_key(machine::NamedKey::enter, machine::Shift::none)), key::enter);

    EXPECT_EQ(wait_key(), key::f2);
    EXPECT_EQ(last_key(), key::f2);
    pc->keyboard.take();  // someone else reads a key: it is still the last key
    EXPECT_EQ(last_key(), key::ctrl_f5);
    clear_keys();
    EXPECT_TRUE(pc->keyboard.empty());
    // A timed wait that runs out gives none, while an open-ended wait with nobody at the keyboard
    // gives Esc, so a caller's loop can end.
    EXPECT_EQ(wait_key_for(5), key::none);
    EXPECT_EQ(wait_key(), key::esc);  // nobody to type: Esc
}

TEST_F(ScreenTest, ErrorToneIsSixHundredHertzForThreeTicks) {
    uint32_t start = pc->timer.ticks();
    error_tone();
    ASSERT_EQ(pc->speaker.log().size(), 1u);
    EXPECT_EQ(pc->speaker.log().back().frequency, 600u);
    EXPECT_EQ(pc->speaker.log().back().ticks, 3u);
    // The tone holds the caller until it is over, so the timer must have moved on by at least its
    // length.
    EXPECT_GE(pc->timer.ticks() - start, 3u);
    put_key('k');
    start = pc->timer.ticks();
    delay_ticks(4);  // a key does not cut the delay short
    EXPECT_GE(pc->timer.ticks() - start, 4u);
    // The key typed before the delay is still in the buffer afterwards.
    EXPECT_EQ(wait_key(), 'k');
}

}  // namespace
}  // namespace frontend::toolkit
