/*
 * Reads an SGR mouse sequence into a report, follows the held buttons from report to report, and
 * maps a terminal cell to a picture pixel. Parsing is all or nothing: a missing number, a wrong
 * separator or trailing bytes reject the sequence. The button state builds on earlier reports, so
 * they must be applied in order of arrival.
 */
#include "host/term_mouse.h"

#include <algorithm>

namespace host {
namespace {

constexpr int largest_number = 99999;
constexpr int motion_flag = 32;
constexpr int wheel_flag = 64;

// Decimal digits up to `separator` (or the end); at least one digit.
std::optional<int> take_number(std::string_view& text, char separator, bool last) {
    int value = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Capping at each digit keeps the next step at 999999 or less, so a long run of digits
        // cannot overflow.
        value = std::min(value * 10 + (text[at] - '0'), largest_number);
        ++at;
    }
    if (at == 0) return std::nullopt;
    if (last) {
        if (at != text.size()) return std::nullopt;
        text = {};
        return value;
    }
    if (at >= text.size() || text[at] != separator) return std::nullopt;
    text.remove_prefix(at + 1);
    return value;
}

// The driver's bit of an xterm button number (0 left, 1 middle, 2 right).
uint8_t driver_bit(int xterm_button) {
    switch (xterm_button) {
        case 0: return 0x01;
        case 1: return 0x04;
        case 2: return 0x02;
        default: return 0;
    }
}

}  // namespace

std::optional<SgrMouseReport> sgr_mouse_report(std::string_view parameters, char final_byte) {
    if ((final_byte != 'M' && final_byte != 'm') || parameters.empty() || parameters[0] != '<') return std::nullopt;
    parameters.remove_prefix(1);
    auto code = take_number(parameters, ';', false);
    // Each number is read only if the one before it succeeded, so testing `row` alone covers all
    // three.
    auto column = code ? take_number(parameters, ';', false) : std::nullopt;
    auto row = column ? take_number(parameters, ';', true) : std::nullopt;
    if (!row) return std::nullopt;
    return SgrMouseReport{*code, std::max(*column, 1), std::max(*row, 1), final_byte == 'm'};
}

PicturePoint cell_to_picture(int column, int row, int columns, int rows, int picture_width, int picture_height) {
    if (columns <= 0 || rows <= 0 || picture_width <= 0 || picture_height <= 0) return {};
    const long c = std::clamp(column, 1, columns) - 1;
    const long r = std::clamp(row, 1, rows) - 1;
    // The doubled terms give the cell's middle without fractions: with 80 columns over 640 pixels,
    // column 1 gives 640 / 160 = 4 and column 80 gives 636.
    return PicturePoint{static_cast<int>((2 * c + 1) * picture_width / (2L * columns)),
                        static_cast<int>((2 * r + 1) * picture_height / (2L * rows))};
}

uint8_t TermMouseButtons::apply(const SgrMouseReport& report) {
    // Must come first: code 64 has low bits 0 and would otherwise count as a left press.
    if (report.code & wheel_flag) return held_;
    const uint8_t bit = driver_bit(report.code & 3);
    if (report.release)
        held_ = static_cast<uint8_t>(held_ & ~bit);
    else if (!(report.code & motion_flag))
        held_ = static_cast<uint8_t>(held_ | bit);
    return held_;
}

}  // namespace host
