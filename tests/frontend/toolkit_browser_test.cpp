#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/toolkit/browser.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "tests/support/clicking_person.h"
#include "tests/support/test_support.h"

namespace frontend::toolkit {
namespace {

// The file table's columns, laid out so that the column lines stand on
// columns 16, 22 and 31.
const std::vector<BrowseColumn> columns{{"FILES", "FILES", 12}, {"EXT", "EXT", 3}, {"MARKED", "MARKED", 6},
                                        {"DEL", "DEL", 5}};

struct Call {
    int status;
    int column;
    int last_key;
    int record;
    friend bool operator==(const Call&, const Call&) = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << "{" << call.status << ", " << call.column << ", key " << call.last_key << ", rec " << call.record
               << "}";
}

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_colour("w/rb+");
        hide_deleted_rows(false);
        const FieldDefinition fields[] = {{"FILES", FieldType::character, 8, 0},
                                    {"EXT", FieldType::character, 3, 0},
                                    {"MARKED", FieldType::character, 1, 0},
                                    {"DEL", FieldType::character, 1, 0}};
        ASSERT_TRUE(create_table("DATABASE", fields));
    }
    void TearDown() override {
        close_table();
        hide_deleted_rows(false);
        set_colour("");
    }

    void add_rows(int count) {
        for (int i = 1; i <= count; ++i) {
            table().append_blank();
            table().replace("FILES", "FILE" + std::to_string(i));
            table().replace("EXT", "GIF");
            table().replace("MARKED", " ");
        }
        table().go_top();
    }

    void type(const std::vector<int>& keys) {
        for (int k : keys) ASSERT_TRUE(put_key(k));
    }

    // Browses with a handler that records every call, answers through
    // `answer` and ends the browse on Esc.
    std::vector<Call> run(const std::function<int(int status)>& answer = nullptr) {
        std::vector<Call> calls;
        browse(2, 3, 20, 39, columns, [&](int status, int column) {
            calls.push_back({status, column, last_key(), table().record_number()});
            if (last_key() == key::esc) return int(browse_stop);
            return answer ? answer(status) : int(browse_continue);
        });
        return calls;
    }

    std::string row_text(int row, int column, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>(pc->text.at(row, column + i).ch);
        return text;
    }

    testing_support::TestMachine pc;
};

TEST_F(BrowserTest, HandlerHearsEveryKeyWithItsStatus) {
    add_rows(3);
    type({key::none, key::up, key::down, key::right, key::down, key::down, 'x', key::esc});
    std::vector<Call> expected{
        {4, 1, key::none, 1}, {1, 1, key::up, 1},   {0, 1, key::down, 2}, {0, 2, key::right, 2},
        {0, 2, key::down, 3}, {2, 2, key::down, 3}, {4, 2, 'x', 3},       {4, 2, key::esc, 3},
    };
    EXPECT_EQ(run(), expected);
}

TEST_F(BrowserTest, IdleCallComesWhenNoKeyWaits) {
    add_rows(2);
    // Before the first key, and after a refused move once the buffer is
    // empty, so that a key the handler read itself is seen at once.
    std::vector<Call> calls = run([&](int status) {
        if (status == browse_top) put_key(key::esc);
        if (status == browse_idle && last_key() == key::none) put_key(key::up);
        return int(browse_continue);
    });
    std::vector<Call> expected{{0, 1, key::none, 1}, {1, 1, key::up, 1}, {4, 1, key::esc, 1}};
    EXPECT_EQ(calls, expected);
}

TEST_F(BrowserTest, ScreenShowsHeadingsColumnLinesAndTheCurrentCell) {
    add_rows(3);
    table().go_to(2);
    type({key::right, key::esc});
    run();
    EXPECT_EQ(row_text(2, 3, 35), "FILES        \xB3 EXT \xB3 MARKED \xB3 DEL  ");
    EXPECT_EQ(row_text(3, 3, 35), std::string(13, '\xCD') + "\xD1" + std::string(5, '\xCD') + "\xD1" +
                                      std::string(8, '\xCD') + "\xD1" + std::string(6, '\xCD'));
    EXPECT_EQ(row_text(4, 3, 35), "FILE1        \xB3 GIF \xB3        \xB3      ");
    EXPECT_EQ(row_text(6, 3, 8), "FILE3   ");
    EXPECT_EQ(pc->text.at(20, 16).ch, 179);  // column lines run to the last line
    EXPECT_EQ(pc->text.at(20, 31).ch, 179);
    // Nothing right of the last column: the handler draws there.
    EXPECT_EQ(pc->text.at(4, 38).ch, ' ');
    EXPECT_EQ(pc->text.at(3, 38).ch, ' ');
    // The current cell, row 2 in column 2, in the highlight colour.
    EXPECT_EQ(pc->text.at(5, 18).attr, 0x7D);
    EXPECT_EQ(pc->text.at(5, 3).attr, 0xD7);
    EXPECT_EQ(pc->text.at(4, 18).attr, 0xD7);
}

TEST_F(BrowserTest, RefreshAnswerRereadsRowsAndTheHighlightFollowsTheTable) {
    add_rows(3);
    type({key::enter, key::esc});
    run([&](int status) {
        if (status != browse_exception || last_key() != key::enter) return int(browse_continue);
        table().replace_all("MARKED", "*");
        table().go_to(3);
        return int(browse_refresh);
    });
    for (int row : {4, 5, 6}) EXPECT_EQ(pc->text.at(row, 24).ch, '*') << row;
    EXPECT_EQ(pc->text.at(6, 3).attr, 0x7D);
    EXPECT_EQ(pc->text.at(4, 3).attr, 0xD7);
}

TEST_F(BrowserTest, PagesScrollThroughALongTable) {
    add_rows(40);
    type({key::page_down, key::page_down, key::page_down, key::ctrl_page_up, key::ctrl_page_down, key::down,
          key::esc});
    std::vector<Call> calls = run();
    std::vector<int> records;
    for (const Call& call : calls) records.push_back(call.record);
    EXPECT_EQ(records, (std::vector<int>{18, 35, 40, 1, 40, 40, 40}));
    EXPECT_EQ(calls[5].status, browse_bottom);
    EXPECT_EQ(row_text(20, 3, 6), "FILE40");  // the last row on the last line
    EXPECT_EQ(row_text(4, 3, 6), "FILE24");
}

TEST_F(BrowserTest, EmptyTableIsReportedBeforeAnyKey) {
    add_rows(2);
    for (int record : {1, 2}) {
        table().go_to(record);
        table().mark_deleted();
    }
    hide_deleted_rows(true);
    // The key waiting from before is taken first, so an old last key is not
    // acted on again.
    pc->keyboard.put(bios_pair(key::f5));
    pc->keyboard.take();
    type({key::none});
    std::vector<int> last_keys;
    browse(2, 3, 20, 39, columns, [&](int status, int) {
        EXPECT_EQ(status, browse_empty);
        last_keys.push_back(last_key());
        if (last_keys.size() == 1) type({'a'});
        return last_keys.size() < 3 ? int(browse_continue) : int(browse_stop);
    });
    EXPECT_EQ(last_keys, (std::vector<int>{key::none, 'a', key::esc}));
}

// Clicks on rows and on a key bar beside the browse (rows 4-6 hold records
// 1-3; the columns start at 3, 18, 24 and 33).
TEST_F(BrowserTest, ClicksPickRowsMarkAndActAsTheirKeys) {
    using testing_support::ClickAt;
    add_rows(3);
    testing_support::ClickingPerson person({
        ClickAt{6, 19},   // record 3, column EXT
        ClickAt{6, 5},    // the same row again: Enter
        ClickAt{5, 38},   // beside the columns
        ClickAt{8, 5},    // a line without a record
        ClickAt{22, 7},   // the key bar's F3
        ClickAt{4, 35},   // record 1, column DEL
    });
    pc->attach_host(&person);
    const ClickableKey key_bar[] = {{22, 2, 13, key::f3}, {22, 18, 30, key::f4}};
    std::vector<Call> keys_heard;
    std::vector<int> records;
    browse(2, 3, 20, 39, columns, [&](int status, int column) {
        records.push_back(table().record_number());
        if (status == browse_exception) keys_heard.push_back({status, column, last_key(), table().record_number()});
        return last_key() == key::esc ? int(browse_stop) : int(browse_continue);
    }, key_bar);
    pc->attach_host(nullptr);
    const std::vector<Call> expected{{4, 2, key::enter, 3}, {4, 2, key::f3, 3}, {4, 4, key::esc, 1}};
    EXPECT_EQ(keys_heard, expected);
    // Only the two clicks on records moved the highlight.
    std::vector<int> moves;
    for (int record : records)
        if (moves.empty() || moves.back() != record) moves.push_back(record);
    EXPECT_EQ(moves, (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(pc->text.at(4, 33).attr, 0x7D);  // record 1's DEL cell is the current one
    EXPECT_EQ(pc->text.at(6, 18).attr, 0xD7);
}

// A click is a key only while the toolkit waits in a text mode and a mouse
// driver answers.
TEST(ClicksAsKeys, OnlyWhileWaitingInATextModeWithADriver) {
    using testing_support::ClickAt;
    struct Case {
        const char* name;
        bool driver;
        uint8_t mode;
        int expected;
    };
    for (const Case& c : {Case{"text mode", true, 0x03, key::click}, Case{"graphics mode", true, 0x13, 'a'},
                          Case{"no driver", false, 0x03, 'a'}}) {
        SCOPED_TRACE(c.name);
        testing_support::TestMachine pc(c.driver ? testing_support::Settings{}
                                                 : testing_support::Settings{{"PIXMATE_MOUSE", "none"}});
        machine::Regs mode;
        mode.ax = c.mode;
        pc->interrupt(0x10, mode);
        testing_support::ClickingPerson person({ClickAt{3, 7}, machine::Key{'a', 0x1E}});
        pc->attach_host(&person);
        EXPECT_EQ(wait_key(), c.expected);
        if (c.expected == key::click) {
            EXPECT_EQ(last_click(), (CellClick{3, 7}));
        }
        // Once the wait is over, the driver keeps presses to itself.
        pc->mouse_event(10, 10, 0x01);
        pc->poll();
        EXPECT_TRUE(pc->keyboard.empty());
        pc->attach_host(nullptr);
    }
}

}  // namespace
}  // namespace frontend::toolkit
