// The one crop rule, as the view and the print read it: where the two differ,
// each keeps its own answer.
#include "engine/base/crop_rule.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/result_codes.h"

namespace engine {
namespace {

std::vector<int16_t> fields(const PixelRect& r) { return {r.top, r.bottom, r.left, r.right, r.rows, r.cols}; }

struct Answer {
    PixelRect crop;
    int16_t result;
};

struct RuleCase {
    const char* what;
    bool bottom_up;
    PixelRect asked;
    Answer view;
    Answer print;
};

TEST(CropRule, ViewAndPrintAnswerAsTheyEachDid) {
    // A picture 100 rows high and 200 columns wide.
    const RuleCase cases[] = {
        {"the whole picture by -1", false, {0, -1, 0, -1, 0, 0}, {{0, 99, 0, 199, 100, 200}, 0},
         {{0, 99, 0, 199, 100, 200}, 0}},
        {"a crop inside", false, {10, 29, 10, 19, 0, 0}, {{10, 29, 10, 19, 20, 10}, 0},
         {{10, 29, 10, 19, 20, 10}, 0}},
        {"-1 as the first row: refused by the view, the first row in print", false, {-1, 29, -1, 19, 0, 0},
         {{0, 29, 0, 19, 30, 20}, rc_crop_cols}, {{0, 29, 0, 19, 30, 20}, 0}},
        {"turned round: the view widens to the last row, print starts again at the first", false,
         {11, 10, 0, -1, 0, 0}, {{11, 99, 0, 199, 89, 200}, rc_crop_rows}, {{0, 10, 0, 199, 11, 200}, rc_crop_rows}},
        {"one row of many", false, {5, 5, 0, -1, 0, 0}, {{5, 99, 0, 199, 95, 200}, rc_crop_rows},
         {{0, 5, 0, 199, 6, 200}, rc_crop_rows}},
        {"one column of many", false, {0, -1, 7, 7, 0, 0}, {{0, 99, 7, 199, 100, 193}, rc_crop_cols},
         {{0, 99, 0, 7, 100, 8}, rc_crop_cols}},
        {"rows and columns wrong: the columns' code is the last set", false, {-5, 300, -3, 400, 0, 0},
         {{0, 99, 0, 199, 100, 200}, rc_crop_cols}, {{0, 99, 0, 199, 100, 200}, rc_crop_cols}},
        // The whole picture, as the correction's code says, in print too (which
        // once kept the first row and printed nothing).
        {"both edges past the picture", false, {150, 170, 0, -1, 0, 0}, {{0, 99, 0, 199, 100, 200}, rc_crop_rows},
         {{0, 99, 0, 199, 100, 200}, rc_crop_rows}},
        {"bottom row first: the rows in file order", true, {11, 10, 0, -1, 0, 0},
         {{0, 88, 0, 199, 89, 200}, rc_crop_rows}, {{89, 99, 0, 199, 11, 200}, rc_crop_rows}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ImageHeader picture{};
        picture.height = 100;
        picture.width = 200;
        picture.bottom_up = c.bottom_up ? 1 : 0;
        for (const auto& [rule, answer] : {std::pair{view_crop_rule, c.view}, std::pair{print_crop_rule, c.print}}) {
            PixelRect crop = c.asked;
            int16_t result = 0;
            apply_crop_rule(CropEdges::of(crop), picture, rule, result);
            EXPECT_EQ(fields(crop), fields(answer.crop)) << (rule.narrow_crop_starts_again ? "print" : "view");
            EXPECT_EQ(result, answer.result) << (rule.narrow_crop_starts_again ? "print" : "view");
        }
    }
}

// A picture one row high or one column wide is cropped to that row or column.
TEST(CropRule, OneRowOrColumnOfAPictureThatHasNoMore) {
    ImageHeader picture{};
    picture.height = 1;
    picture.width = 1;
    for (const CropRule& rule : {view_crop_rule, print_crop_rule}) {
        PixelRect crop{0, 0, 0, 0, 0, 0};
        int16_t result = 0;
        apply_crop_rule(CropEdges::of(crop), picture, rule, result);
        EXPECT_EQ(fields(crop), (std::vector<int16_t>{0, 0, 0, 0, 1, 1}));
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
}  // namespace engine
