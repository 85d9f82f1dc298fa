/*
 * Numbers are built backwards from the end of a local array, with count tracking the filled tail,
 * which then goes out in one write. Fractions send their decimals through output_padded, which
 * restores leading zeros.
 */
#include "engine/print/number_output.h"

#include <array>

#include "engine/base/output_device.h"

namespace engine {

void output_padded(int32_t value, int width) {
    std::array<char, 12> digits{};  // a sign and ten digits at most
    // Widened before negating, because the magnitude of INT32_MIN does not fit in 32 bits.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    std::size_t count = 0;
    do {
        digits[digits.size() - 1 - count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (static_cast<int>(count) < width && count < digits.size() - 1) digits[digits.size() - 1 - count++] = '0';
    // Padding stops one short of the array, keeping a slot for the sign, which width does not
    // count: -5 at width 3 gives "-005".
    if (value < 0) digits[digits.size() - 1 - count++] = '-';
    output_write(digits.data() + digits.size() - count, count);
}

void output_decimal(int32_t value) { output_padded(value, 1); }

void output_fraction(int64_t numerator, int64_t denominator, int places) {
    int64_t unit = 1;
    for (int i = 0; i < places; ++i) unit *= 10;
    const bool negative = (numerator < 0) != (denominator < 0) && numerator != 0;
    const uint64_t n = static_cast<uint64_t>(numerator < 0 ? -numerator : numerator);
    const uint64_t d = static_cast<uint64_t>(denominator < 0 ? -denominator : denominator);
    const uint64_t u = static_cast<uint64_t>(unit);
    // Rounded to the nearest unit of the last place: whole part and places.
    using Wide = unsigned __int128;  // the remainder times the unit may pass 64 bits
    // Adding half the divisor rounds halves away from zero: 2/3 at two places gives 403 / 6 = 67.
    const uint64_t scaled = (n / d) * u + static_cast<uint64_t>((Wide{n % d} * u * 2 + d) / (Wide{d} * 2));
    uint64_t whole = scaled / u, rest = scaled % u;
    // A negative value that rounds to zero gets no sign.
    if (negative && scaled != 0) output_write("-");
    std::array<char, 24> digits{};
    std::size_t count = 0;
    do {
        digits[digits.size() - 1 - count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    output_write(digits.data() + digits.size() - count, count);
    if (rest == 0) return;
    int shown = places;
    // Ends because rest is not zero; 50 of three places becomes 5 of two, written "05".
    while (rest % 10 == 0) {
        rest /= 10;
        --shown;
    }
    output_write(".");
    output_padded(static_cast<int32_t>(rest), shown);
}

}  // namespace engine
