// A terminal of 24 rows shows the text page without its row 23: nothing the
// program draws, on the browser or on any box or menu over it, may be there.
#include <gtest/gtest.h>

#include "host/term_layout.h"
#include "tests/frontend/frontend_harness_test.h"

namespace frontend_test {
namespace {

TEST(SpareRow, StaysBlankOnTheBrowserAndUnderEveryBoxAndMenu) {
    const struct {
        const char* name;
        const char* keys;
    } cases[] = {
        {"browser", ""},
        {"help", "F1"},
        {"preferences", "F2"},
        {"printer", "F2 ENTER"},
        {"scaling", "F2 DOWN ENTER"},
        {"video mode", "F2 DOWN ENTER HOME DOWN DOWN DOWN ENTER"},
        {"brightness", "F2 DOWN DOWN DOWN DOWN ENTER"},
        {"interval", "F2 DOWN DOWN DOWN DOWN DOWN ENTER"},
        {"change folder", "CTRL+F6"},
        {"delete", "CTRL+F5"},
        {"nothing marked to show", "F10"},
        {"nothing marked to print", "F8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrontEnd app(testing_support::Settings{{"PIXMATE_VIDEO", "svga:14:512"}});
        app.add_files("", {"APPLE.GIF", "BANANA.PCX"});
        const auto& screens = app.run(std::string("ENTER ") + c.keys + " |");
        ASSERT_EQ(screens.size(), 1u);
        const std::string row = screens[0].at(host::spare_text_row, 0, machine::TextPage::columns);
        EXPECT_EQ(row.find_first_not_of(std::string(" \0", 2)), std::string::npos) << screens[0].dump();
    }
}

}  // namespace
}  // namespace frontend_test
