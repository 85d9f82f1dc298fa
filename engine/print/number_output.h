#pragma once
// Numbers as the printer languages write them, in ASCII digits on the output.
#include <cstdint>

namespace engine {

// A decimal number, '-' first when negative, no leading zeros.
void output_decimal(int32_t value);
// A decimal number left-padded with zeros to `width` digits; longer numbers
// are written with as many digits as they need.
void output_padded(int32_t value, int width);
// numerator / denominator (denominator above 0) in decimals, rounded to
// `places` places, without trailing zeros: "72", "-1.5", "0.2401".
void output_fraction(int64_t numerator, int64_t denominator, int places);

}  // namespace engine
