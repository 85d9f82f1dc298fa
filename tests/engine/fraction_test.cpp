/*
 * Checks fraction arithmetic: trimming, reducing, product, quotient, comparison and truncation.
 * Results that are fractions go through expect_fraction, which compares both terms and not the
 * value, so 2/4 would not pass for 1/2. Product and quotient trim their operands in place, so the
 * tests hand them named variables and look at some of these again afterwards.
 */
#include "engine/base/fraction.h"

#include <gtest/gtest.h>

#include <ostream>

namespace engine {

// It stands outside the unnamed namespace, in the namespace of Fraction, so that the test library
// finds it when it prints a failure.
std::ostream& operator<<(std::ostream& out, Fraction f) { return out << f.num << "/" << f.den; }

namespace {

void expect_fraction(Fraction actual, int32_t num, int32_t den) {
    EXPECT_EQ(actual.num, num) << actual;
    EXPECT_EQ(actual.den, den) << actual;
}

TEST(Fraction, TrimHalvesOnlyWhileBothTermsAreLarge) {
    struct Case {
        Fraction in;
        Fraction out;
    };
    // Both terms must be above 10000 for a halving, and each halving drops the remainder.
    // 40000/30000 is halved twice, 20001/10001 once to 10000/5000, and 10000/90000 not at all.
    for (Case c : {Case{{40000, 30000}, {10000, 7500}}, Case{{20001, 10001}, {10000, 5000}},
                   Case{{10000, 90000}, {10000, 90000}}, Case{{123456, 3}, {123456, 3}}, Case{{7, 9}, {7, 9}}}) {
        SCOPED_TRACE(testing::Message() << c.in);
        Fraction f = c.in;
        trim(f);
        expect_fraction(f, c.out.num, c.out.den);
    }
}

TEST(Fraction, ProductAndQuotientTrimTheirOperandsInPlace) {
    Fraction a{30001, 20001};
    Fraction b{3, 1};
    expect_fraction(product(a, b), 9, 2);  // 15000/10000 x 3
    expect_fraction(a, 15000, 10000);
    expect_fraction(b, 3, 1);

    Fraction c{2, 3};
    Fraction d{40002, 30000};
    // Untrimmed, the result would be 10000/20001.
    expect_fraction(quotient(c, d), 1, 2);  // 2/3 over 10000/7500, not over 40002/30000
    expect_fraction(d, 10000, 7500);
}

TEST(Fraction, ReduceByTheGreatestCommonDivisor) {
    struct Case {
        Fraction in;
        Fraction out;
    };
    // The sign stays on the numerator, a zero numerator gives 0/1, and 0/0 comes back unchanged.
    for (Case c : {Case{{12, 18}, {2, 3}}, Case{{-12, 18}, {-2, 3}}, Case{{48, 36}, {4, 3}}, Case{{7, 13}, {7, 13}},
                   Case{{1 << 20, 1 << 10}, {1024, 1}}, Case{{0, 5}, {0, 1}}, Case{{0, 0}, {0, 0}},
                   Case{{640, 640}, {1, 1}}, Case{{3 * 5 * 7 * 64, 5 * 7 * 11 * 16}, {12, 11}}}) {
        SCOPED_TRACE(testing::Message() << c.in);
        Fraction f = reduce(c.in);
        expect_fraction(f, c.out.num, c.out.den);
    }
}

TEST(Fraction, ProductsAndQuotientsAreExact) {
    Fraction a{2, 3};
    Fraction b{4, 5};
    expect_fraction(product(a, b), 8, 15);
    expect_fraction(quotient(a, b), 5, 6);
    Fraction sixteen{640, 40};
    Fraction fifteen_halves{15, 2};
    expect_fraction(product(sixteen, fifteen_halves), 120, 1);
}

TEST(Fraction, ProductTooLargeForThirtyTwoBitsHoldsTheLargestNumber) {
    Fraction huge{2000000000, 1};
    Fraction three{3, 1};
    // The denominator 1 prevents trimming, so 6000000000 is cut to the largest 32-bit number.
    Fraction p = product(huge, three);
    expect_fraction(p, 2147483647, 1);
    Fraction tiny{1, 2000000000};
    Fraction q = product(tiny, tiny);
    EXPECT_EQ(integer(q), 0);
    EXPECT_NE(q.den, 0);
}

TEST(Fraction, GreaterComparesRemaindersWhenIntegerPartsAreEqual) {
    struct Case {
        Fraction a;
        Fraction b;
        bool a_greater;
    };
    // 5/2 and 7/3 share the integer part 2, so 1/2 against 1/3 decides. Equal values such as 4/6
    // and 2/3 are not greater either way.
    for (Case c : {Case{{5, 2}, {7, 3}, true}, Case{{7, 3}, {5, 2}, false}, Case{{4, 6}, {2, 3}, false},
                   Case{{2, 3}, {4, 6}, false}, Case{{3, 1}, {29, 10}, true}, Case{{29, 10}, {3, 1}, false},
                   Case{{880, 17}, {30, 1}, true}, Case{{6, 1}, {6, 1}, false}}) {
        SCOPED_TRACE(testing::Message() << c.a << " > " << c.b);
        EXPECT_EQ(greater(c.a, c.b), c.a_greater);
    }
}

TEST(Fraction, IntegerTruncates) {
    EXPECT_EQ(integer(Fraction{7, 2}), 3);
    // Truncation is towards zero, not down to -4.
    EXPECT_EQ(integer(Fraction{-7, 2}), -3);
    EXPECT_EQ(integer(Fraction{4080, 11}), 370);
    EXPECT_EQ(integer(make_fraction(42)), 42);
    // A zero denominator gives 0 and no division fault.
    EXPECT_EQ(integer(Fraction{5, 0}), 0);
}

}  // namespace
}  // namespace engine
