#include "engine/base/fraction.h"

#include <algorithm>
#include <limits>

namespace engine {
namespace {

constexpr int32_t trim_limit = 10000;

// Greatest common divisor by halving and subtracting (Stein's algorithm).
uint64_t binary_gcd(uint64_t a, uint64_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    int shift = 0;
    while (((a | b) & 1) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1) == 0) a >>= 1;
    while (b != 0) {
        while ((b & 1) == 0) b >>= 1;
        if (a > b) {
            uint64_t t = a;
            a = b;
            b = t;
        }
        b -= a;
    }
    return a << shift;
}

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// A product of two 32-bit terms, reduced, and halved further only when it
// still does not fit in 32 bits (where plain 32-bit products would wrap); a
// whole number too large for 32 bits is held at the largest one.
Fraction fit(int64_t num, int64_t den) {
    uint64_t divisor = binary_gcd(magnitude(num), magnitude(den));
    if (divisor > 1) {
        num /= static_cast<int64_t>(divisor);
        den /= static_cast<int64_t>(divisor);
    }
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    while (num > high || num < -high || den > high || den < -high) {
        if (den >= -1 && den <= 1) {
            num = std::clamp(num, -high, high);
            break;
        }
        num /= 2;
        den /= 2;
    }
    return Fraction{static_cast<int32_t>(num), static_cast<int32_t>(den)};
}

}  // namespace

void trim(Fraction& f) {
    while (f.num > trim_limit && f.den > trim_limit) {
        f.num /= 2;
        f.den /= 2;
    }
}

Fraction reduce(Fraction f) { return fit(f.num, f.den); }

Fraction product(Fraction& a, Fraction& b) {
    trim(a);
    trim(b);
    return fit(int64_t{a.num} * b.num, int64_t{a.den} * b.den);
}

Fraction quotient(Fraction& a, Fraction& b) {
    trim(a);
    trim(b);
    return fit(int64_t{a.num} * b.den, int64_t{a.den} * b.num);
}

int32_t integer(Fraction a) {
    if (a.den == 0) return 0;
    return static_cast<int32_t>(int64_t{a.num} / a.den);
}

bool greater(Fraction a, Fraction b) {
    int32_t a_whole = integer(a);
    int32_t b_whole = integer(b);
    if (a_whole != b_whole) return a_whole > b_whole;
    int64_t a_rest = a.den == 0 ? 0 : int64_t{a.num} % a.den;
    int64_t b_rest = b.den == 0 ? 0 : int64_t{b.num} % b.den;
    return a_rest * b.den > b_rest * a.den;
}

}  // namespace engine
