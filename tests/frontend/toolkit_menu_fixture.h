#pragma once
// A machine for the toolkit's menus: the colour they are drawn in, menus
// that do not wrap, the keys a test types and the text a row shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"
#include "tests/support/test_support.h"

namespace frontend::toolkit {

class MenuScreenTest : public ::testing::Test {
protected:
    explicit MenuScreenTest(const char* colour) : colour_(colour) {}
    void SetUp() override {
        set_colour(colour_);
        set_menu_wrap(false);
    }
    void TearDown() override {
        set_colour("");
        set_menu_wrap(false);
    }
    void type(const std::vector<int>& keys) {
        for (int k : keys) ASSERT_TRUE(put_key(k));
    }
    std::string row_text(int row, int column, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>(pc->text.at(row, column + i).ch);
        return text;
    }

    testing_support::TestMachine pc;

private:
    const char* colour_;
};

}  // namespace frontend::toolkit
