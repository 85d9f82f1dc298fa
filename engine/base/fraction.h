#pragma once
// Exact ratios for the scaling arithmetic: a numerator and a denominator of 32
// bits, kept small by trimming and reducing so that products stay exact.
#include <cstdint>

namespace engine {

struct Fraction {
    int32_t num;
    int32_t den;
};

// n / 1.
constexpr Fraction make_fraction(int32_t n) { return Fraction{n, 1}; }

// While both terms are above 10000, halves them (truncating). Changes `f`.
void trim(Fraction& f);
// Divides both terms by their greatest common divisor (none when both are 0).
Fraction reduce(Fraction f);
// a x b and a / b. Both trim their operands in place first, then reduce.
Fraction product(Fraction& a, Fraction& b);
Fraction quotient(Fraction& a, Fraction& b);
// True only when a is strictly greater than b.
bool greater(Fraction a, Fraction b);
// num div den, truncating; a zero denominator counts as 0.
int32_t integer(Fraction a);

}  // namespace engine
