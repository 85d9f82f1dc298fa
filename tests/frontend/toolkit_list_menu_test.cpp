// The scrolling light-bar menu and the field that scrolls in fewer cells
// than it holds.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "frontend/toolkit/field_editor.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/list_menu.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"
#include "tests/support/clicking_person.h"
#include "tests/frontend/toolkit_menu_fixture.h"
#include "tests/support/test_support.h"

namespace frontend::toolkit {
namespace {

class ListMenuTest : public MenuScreenTest {
protected:
    ListMenuTest() : MenuScreenTest("W+/B") {}

    // Ten items in three lines of ten columns (the tenth the scroll marks').
    const ListPlace place{2, 11, 3, 10};
    const std::vector<std::string> items = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 10; ++i) names.push_back(" item " + std::to_string(i));
        return names;
    }();
};

TEST_F(ListMenuTest, KeysMoveTheBarAndTheListFollows) {
    const struct {
        std::vector<int> keys;
        bool wrap;
        int chosen;
        const char* first_line;  // what the first line shows afterwards
    } cases[] = {
        {{key::enter}, false, 1, " item 0  "},
        {{key::down, key::down, key::down, key::enter}, false, 4, " item 1  "},
        {{key::page_down, key::enter}, false, 4, " item 1  "},
        {{key::end, key::enter}, false, 10, " item 7  "},
        {{key::end, key::page_up, key::enter}, false, 7, " item 6  "},
        {{key::end, key::home, key::enter}, false, 1, " item 0  "},
        {{key::up, key::enter}, false, 1, " item 0  "},
        {{key::up, key::enter}, true, 10, " item 7  "},
        {{key::end, key::down, key::enter}, true, 1, " item 0  "},
        {{key::down, key::esc}, false, 0, " item 0  "},
        {{}, false, 0, " item 0  "},  // no key left: Esc
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chosen) + (c.wrap ? " with wrap" : ""));
        clear_keys();
        set_menu_wrap(c.wrap);
        type(c.keys);
        EXPECT_EQ(list_menu_choose(place, items), c.chosen);
        EXPECT_EQ(row_text(2, 11, 9), c.first_line);
    }
    EXPECT_EQ(list_menu_choose(place, {}), 0);
}

TEST_F(ListMenuTest, MarksSayWhereMoreItemsStand) {
    type({key::esc});
    list_menu_choose(place, items);
    EXPECT_EQ(pc->text.at(2, 20).ch, ' ');
    EXPECT_EQ(pc->text.at(4, 20).ch, 25);
    type({key::page_down, key::page_down, key::esc});
    list_menu_choose(place, items);
    EXPECT_EQ(pc->text.at(2, 20).ch, 24);
    EXPECT_EQ(pc->text.at(4, 20).ch, 25);
    type({key::end, key::esc});
    list_menu_choose(place, items);
    EXPECT_EQ(pc->text.at(2, 20).ch, 24);
    EXPECT_EQ(pc->text.at(4, 20).ch, ' ');
    // The bar in the highlight colour, the rest in the current one.
    EXPECT_EQ(pc->text.at(4, 11).attr, current_colour().highlight);
    EXPECT_EQ(pc->text.at(3, 11).attr, current_colour().standard);
    // A short list leaves its other lines blank; a long item is cut at the marks.
    const std::vector<std::string> two{" one", " a name far too long for the place"};
    type({key::esc});
    list_menu_choose(place, two);
    EXPECT_EQ(row_text(3, 11, 10), " a name f ");
    EXPECT_EQ(row_text(4, 11, 10), "          ");
}

TEST_F(ListMenuTest, AClickOnAnItemChoosesIt) {
    using testing_support::ClickAt;
    const struct {
        std::vector<testing_support::PersonStep> steps;
        int chosen;
    } cases[] = {
        {{ClickAt{3, 11}}, 2},
        {{ClickAt{4, 19}}, 3},
        {{ClickAt{4, 20}}, 0},  // the marks' column: nothing, then Esc
        {{ClickAt{5, 12}}, 0},  // below the list
        {{bios_pair(key::page_down), ClickAt{4, 12}}, 4},  // scrolled: the line's own item
    };
    for (const auto& c : cases) {
        testing_support::ClickingPerson person({c.steps.begin(), c.steps.end()});
        pc->attach_host(&person);
        EXPECT_EQ(list_menu_choose(place, items), c.chosen);
        pc->attach_host(nullptr);
    }
}

// Edits with keys typed one at a time, as a person types them.
EditEnd edit_typed(const std::vector<int>& keys, std::string& value, EditView view) {
    std::deque<testing_support::PersonStep> steps;
    for (int k : keys) steps.push_back(bios_pair(k));
    testing_support::ClickingPerson person(std::move(steps));
    machine::pc().attach_host(&person);
    const EditEnd end = edit_text(15, 15, value, "!:" + std::string(62, '!'), view);
    machine::pc().attach_host(nullptr);
    return end;
}

std::vector<int> keys_of(const std::string& text, std::vector<int> then) {
    std::vector<int> keys(text.begin(), text.end());
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

TEST_F(ListMenuTest, AFieldWiderThanItsCellsScrolls) {
    std::string value(64, ' ');
    pc->text.at(15, 30) = {'|', 0x07};
    EXPECT_EQ(edit_typed(keys_of("c:\\pictures\\holidays\\summer24\\beach\\roll1", {key::enter}), value, {15}),
              EditEnd::accepted);
    EXPECT_EQ(value.substr(0, 42), "C:\\PICTURES\\HOLIDAYS\\SUMMER24\\BEACH\\ROLL1 ");
    // Afterwards the field's start, and nothing past its 15 cells.
    EXPECT_EQ(row_text(15, 15, 15), "C:\\PICTURES\\HOL");
    EXPECT_EQ(pc->text.at(15, 30).ch, '|');
    // Home from the end goes back to the start.
    EXPECT_EQ(edit_typed({key::end, key::home, 'd', key::enter}, value, {15}), EditEnd::accepted);
    EXPECT_EQ(value.substr(0, 12), "D:\\PICTURES\\");
    // 64 characters and no more.
    std::string full(64, ' ');
    EXPECT_EQ(edit_typed(keys_of("c:" + std::string(70, 'x'), {key::enter}), full, {15}), EditEnd::accepted);
    EXPECT_EQ(full, "C:" + std::string(62, 'X'));
    // Esc keeps the value as it was.
    std::string kept(64, ' ');
    EXPECT_EQ(edit_typed(keys_of("c:\\abc", {key::esc}), kept, {15}), EditEnd::escaped);
    EXPECT_EQ(kept, std::string(64, ' '));
}

TEST_F(ListMenuTest, TabEndsTheEditOnlyWhereAskedFor) {
    std::string value(64, ' ');
    EXPECT_EQ(edit_typed({'a', key::tab, 'b', key::enter}, value, {15}), EditEnd::accepted);
    EXPECT_EQ(value.substr(0, 3), "A:B");
    value.assign(64, ' ');
    EXPECT_EQ(edit_typed({'a', key::tab}, value, {15, true}), EditEnd::tab);
    EXPECT_EQ(value.substr(0, 2), "A:") << "what was typed is kept";
    // Back in the field, typing goes on after the text.
    EXPECT_EQ(edit_typed({'\\', 'x', key::enter}, value, {15, true, true}), EditEnd::accepted);
    EXPECT_EQ(value.substr(0, 5), "A:\\X ");
}

}  // namespace
}  // namespace frontend::toolkit
