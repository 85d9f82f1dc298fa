/*
 * Turns numbers into decimal text of a least width, padded with zeros on the left.
 */
#include "engine/base/result_codes.h"

namespace engine {

std::string two_digit(int code) {
    if (code >= 0 && code < 10) return "0" + std::to_string(code);
    // Code 100 is cut to "10".
    return std::to_string(code).substr(0, 2);
}

std::string three_digit(int value) {
    std::string text = std::to_string(value);
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return text.substr(0, 3);
}

std::string zero_padded(long value, int width) {
    std::string text = std::to_string(value);
    // The cast keeps the comparison signed, so a negative width adds no padding.
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
    return text;
}

}  // namespace engine
