/*
 * Checks how numbers become digit strings, at a fixed two or three digits and at a minimum width.
 */
#include "engine/base/result_codes.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Long numbers keep their leading digits: 1234 gives 12 and 123.
TEST(ResultCodes, TwoAndThreeDigitRules) {
    struct Case {
        int value;
        const char* two;
        const char* three;
    };
    for (Case c : {Case{0, "00", "000"}, Case{7, "07", "007"}, Case{13, "13", "013"}, Case{99, "99", "099"},
                   Case{123, "12", "123"}, Case{1234, "12", "123"}, Case{27, "27", "027"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(two_digit(c.value), c.two);
        EXPECT_EQ(three_digit(c.value), c.three);
    }
}

// The width is only a minimum, so 12345 at width 4 keeps five digits.
TEST(ResultCodes, ZeroPaddedWritesLongNumbersInFull) {
    EXPECT_EQ(zero_padded(640, 4), "0640");
    EXPECT_EQ(zero_padded(12345, 4), "12345");
    EXPECT_EQ(zero_padded(1, 3), "001");
}

}  // namespace
}  // namespace engine
