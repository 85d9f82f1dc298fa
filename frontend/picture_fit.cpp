#include "frontend/picture_fit.h"

#include <cstdio>

#include "frontend/preference_rules.h"
#include "machine/timer.h"

namespace frontend {

namespace {

// Digits beyond these make no window or picture size; the cap keeps every
// product below in range.
constexpr long largest_number = 999999;

// The leading number of a text, blanks before it skipped; nothing when there is none.
std::optional<long> leading_number(std::string_view text) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) return std::nullopt;
    long value = 0;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
        if (value <= largest_number) value = value * 10 + (text[at] - '0');
    if (digits == 0) return std::nullopt;
    return value > largest_number ? largest_number : value;
}

// The blank-separated words of a text, the n-th (from 0) of them.
std::string_view word(std::string_view text, int n) {
    std::size_t at = 0;
    for (int i = 0;; ++i) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string_view::npos) return {};
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        if (i == n) return text.substr(at, end - at);
        at = end;
    }
}

struct InchesPerPixel {
    long inches_across;
    long pixels_across;
    long inches_down;
    long pixels_down;
};

std::optional<InchesPerPixel> mode_scale(std::string_view mode) {
    if (mode == " /M40") return InchesPerPixel{8, 640, 5, 400};
    if (mode == " /M41") return InchesPerPixel{8, 640, 6, 480};
    if (mode == " /M43") return InchesPerPixel{8, 1024, 6, 768};
    return std::nullopt;
}

constexpr long custom_pixels_per_inch = 80;

}  // namespace

std::optional<PictureSize> read_picture_size(std::string_view identification) {
    // The numbers stand in characters 8 to 11 and 13 to 16 while they have
    // four digits; read as words, a longer one does not shift the other.
    if (word(identification, 0) != "00") return std::nullopt;
    auto width = leading_number(word(identification, 2));
    auto height = leading_number(word(identification, 3));
    if (!width || !height) return std::nullopt;
    return PictureSize{*width, *height};
}

long switch_number(std::string_view windr_or_windb) {
    if (windr_or_windb.size() <= 4) return 0;
    return leading_number(windr_or_windb.substr(4)).value_or(0);
}

std::string windr_switch(long width) { return " /WR" + std::to_string(width); }

std::string windb_switch(long height) { return " /WB" + std::to_string(height); }

std::optional<PictureSize> fit_limit(std::string_view window2, std::string_view mode) {
    for (int choice = 1; choice < custom_window_choice; ++choice) {
        if (std::string_view(window_choice_name(choice)).substr(0, 3) != window2) continue;
        auto window = fixed_window(choice, mode);
        if (!window) return std::nullopt;
        return PictureSize{switch_number(window->windr), switch_number(window->windb)};
    }
    return std::nullopt;
}

std::optional<PictureSize> fit_window(PictureSize picture, PictureSize limit) {
    const long width = picture.width;
    const long height = picture.height;
    if (height <= limit.height && width <= limit.width) return picture;
    const bool too_high = height > limit.height && height > width;
    const bool too_wide = width > limit.width && width > height;
    if (!too_high && !too_wide) return std::nullopt;
    // The longer side at its limit, the other in proportion, cut to whole
    // pixels. When the proportion would pass the other limit (a limit
    // narrower than the picture's shape), that limit decides instead: the
    // window never leaves the limits.
    const PictureSize by_height{height > 0 ? limit.height * width / height : 0, limit.height};
    const PictureSize by_width{limit.width, width > 0 ? limit.width * height / width : 0};
    if (too_high) return by_height.width <= limit.width ? by_height : by_width;
    return by_width.height <= limit.height ? by_width : by_height;
}

namespace {

long long hundredths_of_inch(long numerator, long denominator) {
    if (denominator <= 0 || numerator < 0) return 0;
    return (2LL * 100 * numerator + denominator) / (2LL * denominator);
}

std::string hundredths_text(long long hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", hundredths / 100, hundredths % 100);
    return text;
}

// The right or bottom edge of a picture numerator / denominator inches
// across: at its size from the page's corner, as the print string has it,
// unless that would not pass the margin where its left or top edge stands;
// then the size beyond the margin, so that a small picture still prints.
std::string edge_text(long numerator, long denominator) {
    const long long size = hundredths_of_inch(numerator, denominator);
    return hundredths_text(size > print_margin_hundredths ? size : print_margin_hundredths + size);
}

}  // namespace

std::string inches_text(long numerator, long denominator) {
    return hundredths_text(hundredths_of_inch(numerator, denominator));
}

std::optional<PrintSize> print_size_for_mode(PictureSize window, std::string_view mode) {
    auto scale = mode_scale(mode);
    if (!scale) return std::nullopt;
    return PrintSize{" /WR" + edge_text(window.width * scale->inches_across, scale->pixels_across),
                     " /WB" + edge_text(window.height * scale->inches_down, scale->pixels_down)};
}

PrintSize print_size_for_custom(PictureSize window) {
    return PrintSize{" /WR" + edge_text(window.width, custom_pixels_per_inch),
                     " /WB" + edge_text(window.height, custom_pixels_per_inch)};
}

uint32_t slide_wait_ticks(long testime) {
    if (testime <= 0) return 0;
    // A day is longer than any interval the preferences menu offers.
    constexpr long longest = 24L * 3600 * counts_per_second;
    if (testime > longest) testime = longest;
    const uint64_t per_second = counts_per_second;
    const uint64_t numerator = uint64_t(testime) * machine::Timer::pit_hz;
    const uint64_t denominator = per_second * machine::Timer::ticks_divisor;
    return uint32_t((2 * numerator + denominator) / (2 * denominator));
}

}  // namespace frontend
