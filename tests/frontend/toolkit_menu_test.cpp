/*
 * Drives the menus and the field editors with typed keys and mouse clicks, then checks the value
 * returned, the text on the screen and its colour. Keys are queued before each call, because
 * menu_choose, edit_text and edit_number return only when they have read a key that ends them. A
 * menu that finds no key left behaves as if Esc had been pressed. The base fixture supplies the
 * machine and the colour setting, and menu wrapping is off unless a case turns it on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/toolkit/field_editor.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"
#include "tests/support/clicking_person.h"
#include "tests/frontend/toolkit_menu_fixture.h"
#include "tests/support/test_support.h"

namespace frontend::toolkit {
namespace {

class MenuTest : public MenuScreenTest {
protected:
    MenuTest() : MenuScreenTest("W/RB+") {}

    // Each prompt is eight cells wide, so it covers columns 43 to 50, its padding blanks included.
    const std::vector<MenuPrompt> prompts{{14, 43, " PRINTER"}, {15, 43, " SCALE  "}, {16, 43, " RETURN "}};
};

// The chosen value counts prompts from 1, and 0 means the menu was left without a choice.
struct MenuCase {
    std::vector<int> keys;
    bool wrap;
    int chosen;
};

TEST_F(MenuTest, ArrowsMoveTheBarEnterChoosesEscLeaves) {
    // The bar starts on prompt 1. Without wrap it stops at either end, so three downs stay on 3;
    // with wrap the third down comes round to 1. Keys the menu has no use for, such as x and F2,
    // are passed over.
    const MenuCase cases[] = {
        {{key::enter}, false, 1},
        {{key::down, key::enter}, false, 2},
        {{key::right, key::right, key::enter}, false, 3},
        {{key::up, key::enter}, false, 1},
        {{key::up, key::enter}, true, 3},
        {{key::down, key::down, key::down, key::enter}, false, 3},
        {{key::down, key::down, key::down, key::enter}, true, 1},
        {{key::end, key::left, key::enter}, false, 2},
        {{'x', key::f2, key::down, key::enter}, false, 2},
        {{key::down, key::esc}, false, 0},
        {{}, false, 0},  // no key left: Esc
    };
    for (const MenuCase& c : cases) {
        std::string keys;
        for (int k : c.keys) keys += std::to_string(k) + " ";
        SCOPED_TRACE("keys " + keys + (c.wrap ? "with wrap" : "without wrap"));
        // Keys left over from one case would otherwise steer the next.
        clear_keys();
        set_menu_wrap(c.wrap);
        type(c.keys);
        EXPECT_EQ(menu_choose(prompts), c.chosen);
    }
}

TEST_F(MenuTest, AClickOnAPromptChoosesIt) {
    using testing_support::ClickAt;
    const std::vector<MenuPrompt> shared{{12, 31, " LASERJET "}, {12, 31, " POSTSCRIPT"}, {13, 31, " RETURN "}};
    struct ClickCase {
        std::vector<MenuPrompt> prompts;
        int initial;
        ClickAt at;
        int chosen;
    };
    // The clickable area is exactly the prompt's text: eight cells from column 43 end at column
    // 50, so 51 misses. Where two prompts share a place, the click belongs to the one the bar is
    // on, here the initial prompt 2.
    const ClickCase cases[] = {
        {prompts, 1, {16, 43}, 3},  // the prompt's first cell
        {prompts, 3, {15, 50}, 2},  // its last
        {prompts, 1, {15, 51}, 0},  // beside it: nothing, then Esc
        {prompts, 1, {17, 45}, 0},  // below them all
        {shared, 2, {12, 35}, 2},   // the one shown where prompts share a place
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.row) + "," + std::to_string(c.at.column));
        testing_support::ClickingPerson person({c.at});
        pc->attach_host(&person);
        EXPECT_EQ(menu_choose(c.prompts, c.initial), c.chosen);
        // The person lives only for this round while pc goes on, so it must be detached before it
        // is destroyed.
        pc->attach_host(nullptr);
        // A choice of 0 has no prompt to look at, and subtracting 1 from it would index before the
        // vector.
        if (c.chosen > 0) {
            const MenuPrompt& chosen = c.prompts[c.chosen - 1];
            EXPECT_EQ(pc->text.at(chosen.row, chosen.column).attr, 0x7D);
        }
    }
}

TEST_F(MenuTest, BarIsDrawnInTheHighlightColour) {
    type({key::down, key::enter});
    ASSERT_EQ(menu_choose(prompts), 2);
    EXPECT_EQ(row_text(14, 43, 8), " PRINTER");
    // Moving the bar off a prompt has to repaint it in the standard colour; the highlight 0x7D is
    // the standard 0xD7 with foreground and background swapped.
    EXPECT_EQ(pc->text.at(14, 43).attr, 0xD7);
    EXPECT_EQ(pc->text.at(15, 50).attr, 0x7D);
    EXPECT_EQ(pc->text.at(16, 43).attr, 0xD7);
}

TEST_F(MenuTest, PromptsInOnePlaceCycleThere) {
    const std::vector<MenuPrompt> same_place{{12, 31, " LASERJET "}, {12, 31, " POSTSCRIPT"}, {12, 31, " PAINTJET "}};
    // Two downs lead from LASERJET over POSTSCRIPT to PAINTJET, each drawn over the one before;
    // Esc then returns 0 but leaves the last one on the screen.
    type({key::down, key::down, key::esc});
    EXPECT_EQ(menu_choose(same_place), 0);
    EXPECT_EQ(row_text(12, 31, 10), " PAINTJET ");
    type({key::enter});
    EXPECT_EQ(menu_choose(same_place, 2), 2);
    EXPECT_EQ(row_text(12, 31, 11), " POSTSCRIPT");
    // An empty menu returns 0 at once, with no prompt to put the bar on.
    EXPECT_EQ(menu_choose({}), 0);
}

struct TextEditCase {
    const char* start;
    const char* mask;
    std::vector<int> keys;
    const char* result;
    EditEnd end;
};

TEST_F(MenuTest, TextFieldFollowsItsMask) {
    const std::string blanks(15, ' ');
    const char* drive_mask = "!:!!!!!!!!!!!!!";
    auto keys_of = [](std::string text) {
        std::vector<int> keys(text.begin(), text.end());
        keys.push_back(key::enter);
        return keys;
    };
    // In a mask, ! turns letters into capitals, 9 takes digits only, and the colon is filled in by
    // itself: typing c\pics or c:\pics both give C:\PICS. Typing overwrites, and Del and Backspace
    // blank a cell without closing the gap, so End and Backspace turn ABC into "A C". Places
    // beyond the mask take characters as typed, and characters beyond the field's width are
    // dropped.
    const TextEditCase cases[] = {
        {blanks.c_str(), drive_mask, keys_of("c\\pics"), "C:\\PICS        ", EditEnd::accepted},
        {blanks.c_str(), drive_mask, keys_of("c:\\pics"), "C:\\PICS        ", EditEnd::accepted},
        {blanks.c_str(), drive_mask, keys_of("c:"), "C:             ", EditEnd::accepted},
        {blanks.c_str(), drive_mask, keys_of("d:\\a\\b-c_1"), "D:\\A\\B-C_1     ", EditEnd::accepted},
        {blanks.c_str(), drive_mask, {key::enter}, "               ", EditEnd::accepted},
        {blanks.c_str(), drive_mask, {'c', key::esc}, "               ", EditEnd::escaped},
        {"AB", "99", keys_of("a1x2"), "12", EditEnd::accepted},
        {"ABC", "!!!", {key::right, 'x', key::enter}, "AXC", EditEnd::accepted},
        {"ABC", "!!!", {key::end, key::backspace, key::enter}, "A C", EditEnd::accepted},
        {"ABC", "", {key::del, 'q', key::enter}, "qBC", EditEnd::accepted},
        {"ABC", "!", keys_of("abcdef"), "Abc", EditEnd::accepted},
    };
    for (const TextEditCase& c : cases) {
        SCOPED_TRACE(std::string("start \"") + c.start + "\" mask \"" + c.mask + "\"");
        clear_keys();
        type(c.keys);
        std::string value = c.start;
        EXPECT_EQ(edit_text(15, 15, value, c.mask), c.end);
        EXPECT_EQ(value, c.result);
        // After Esc this also shows that the old value has been drawn again over what was typed.
        EXPECT_EQ(row_text(15, 15, static_cast<int>(value.size())), c.result);
        EXPECT_EQ(pc->text.at(15, 15).attr, 0xD7);  // back in the standard colour
    }
}

// The shown text is kept apart from the result because a value of 0 appears as blanks.
struct NumberEditCase {
    long start;
    const char* mask;
    std::vector<int> keys;
    long result;
    const char* shown;
    EditEnd end;
};

TEST_F(MenuTest, NumberFieldTakesDigits) {
    // A digit typed first replaces the whole old number, so 640 and then 5 gives 5. Moving the
    // cursor first edits in place: 12 under mask 999 stands as " 12", two steps right reach the 2,
    // and 5 makes it 15. A digit too many is ignored, so 100 under mask 99 stays 10.
    const NumberEditCase cases[] = {
        {0, "999", {'6', '4', '0', key::enter}, 640, "640", EditEnd::accepted},
        {640, "999", {key::enter}, 640, "640", EditEnd::accepted},
        {640, "999", {'5', key::enter}, 5, "  5", EditEnd::accepted},
        {0, "9999", {'1', '0', '2', '4', key::enter}, 1024, "1024", EditEnd::accepted},
        {0, "99", {'1', '0', '0', key::enter}, 10, "10", EditEnd::accepted},
        {0, "99", {'x', key::enter}, 0, "  ", EditEnd::accepted},
        {33, "99", {'7', key::esc}, 33, "33", EditEnd::escaped},
        {0, "99", {'5', key::backspace, key::enter}, 0, "  ", EditEnd::accepted},
        {12, "999", {key::right, key::right, '5', key::enter}, 15, " 15", EditEnd::accepted},
    };
    for (const NumberEditCase& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " mask " + c.mask);
        clear_keys();
        type(c.keys);
        long value = c.start;
        EXPECT_EQ(edit_number(13, 49, value, c.mask), c.end);
        EXPECT_EQ(value, c.result);
        // The mask's length is the field's width on the screen.
        EXPECT_EQ(row_text(13, 49, static_cast<int>(std::string(c.mask).size())), c.shown);
    }
}

}  // namespace
}  // namespace frontend::toolkit
