#include "engine/base/command_numbers.h"

#include "machine/ascii.h"

namespace engine {
namespace {

// Decimal digits up to the first non-digit, wrapping at the width of
// `Unsigned` (computed unsigned, so an overlong number cannot overflow).
template <class Unsigned>
Unsigned read_digits(std::string_view text, std::size_t index, bool negative) {
    Unsigned value = 0;
    for (; index < text.size() && machine::is_ascii_digit(text[index]); ++index) {
        const auto digit = static_cast<uint32_t>(text[index] - '0');
        value = static_cast<Unsigned>(static_cast<uint32_t>(value) * 10u + digit);
    }
    if (negative) value = static_cast<Unsigned>(0u - static_cast<uint32_t>(value));
    return value;
}

}  // namespace

int16_t read_number(std::string_view text) {
    std::size_t index = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        index = 1;
    }
    return static_cast<int16_t>(read_digits<uint16_t>(text, index, negative));
}

int32_t read_long(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    return static_cast<int32_t>(read_digits<uint32_t>(text, negative ? 1 : 0, negative));
}

}  // namespace engine
