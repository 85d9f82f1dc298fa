/*
 * Turns menu choices into switch texts and back, and does the arithmetic for the brightness,
 * interval, scroll and window size screens. Window choices count from 1 and index the tables as
 * choice - 1, so table order is menu order. Lookups from stored text fall back to a default choice
 * when nothing matches. A card report is read into a CardReport first, and its adapter code and
 * memory digits then select the name, MODE and RES.
 */
#include "frontend/preference_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace frontend {

// Choice 1 gives " /BR-100", 11 gives " /BR0" and 20 gives " /BR90"; the range is left to the
// caller.
std::string brightness_switch(int choice) {
    return " /BR" + std::to_string(10 * choice - 110);
}

int brightness_choice(std::string_view br1) {
    constexpr int default_choice = 11;
    constexpr std::string_view prefix = " /BR";
    if (br1.substr(0, prefix.size()) != prefix) return default_choice;
    // The table keeps the switch padded to its field's width.
    std::string_view digits = br1.substr(prefix.size());
    digits = digits.substr(0, digits.find_last_not_of(' ') + 1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole rest must be a number, so blanks alone, trailing letters or an off-step value such
    // as 15 give the default. -100 passes and becomes (-100 + 110) / 10 = 1.
    if (error != std::errc{} || end != digits.data() + digits.size() || value % 10 != 0) return default_choice;
    const int choice = (value + 110) / 10;
    return choice >= 1 && choice <= 20 ? choice : default_choice;
}

long interval_counts(int seconds) {
    return long(seconds) * counts_per_second;
}

long interval_seconds(long testime) {
    // The division drops part seconds, so 38500 counts read as 3; the clamp keeps the result
    // within two digits.
    return std::clamp(testime / counts_per_second, 0L, 99L);
}

// 5555 counts are 50.5 hundredths and show as 0.51. Zero is kept apart as the interval without an
// end.
std::string viewing_time_line(long testime) {
    if (testime == 0) return "VIEWING TIME - INDEFINATELY        ";
    // Hundredths of a second, rounded half up, with no floating point.
    const long hundredths = (testime * 100 + counts_per_second / 2) / counts_per_second;
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
    return "VIEWING TIME - " + std::string(text) + " APPROX. SECONDS";
}

int scroll_mark_row(long record, long count) {
    if (count <= 0 || record <= 0) return 5;
    // Steps of 0.12 of the table: record / count / 0.12 = record * 100 / (count * 12).
    long step = record * 100 / (count * 12);
    // Record 50 of 100 gives 5000 / 1200 = 4 and row 13. The last record reaches step 8, and the
    // cap holds it on row 19.
    if (step > 7) step = 7;
    return 5 + 2 * int(step);
}

namespace {

struct WindowRow {
    const char* prompt;
    const char* name;
    // Per mode " /M40", " /M41", " /M43": width, height.
    std::array<WindowLimit, 3> sizes;
};

// The window size menu; the custom row has no fixed sizes.
constexpr std::array<WindowRow, window_choice_count> window_rows{{
    {"FULL SCREEN     ", "FULL    ", {{{639, 399}, {639, 479}, {1023, 767}}}},
    {"3/4 SIZE WINDOW ", "3/4 SIZE", {{{480, 300}, {480, 360}, {768, 576}}}},
    {"1/2 SIZE WINDOW ", "1/2 SIZE", {{{320, 200}, {320, 240}, {512, 384}}}},
    {"1/4 SIZE WINDOW ", "1/4 SIZE", {{{160, 100}, {160, 120}, {256, 192}}}},
    {"1/8 SIZE WINDOW ", "1/8 SIZE", {{{80, 50}, {80, 60}, {128, 96}}}},
    {"CUSTOM WINDOW   ", "CUSTOM", {{{0, 0}, {0, 0}, {0, 0}}}},
}};

// Exclusive limits: an accepted custom size is at most one less on each side, so 639 x 399 in the
// first mode, the same as its full screen row.
constexpr std::array<WindowLimit, 3> custom_limits{{{640, 400}, {640, 480}, {1024, 768}}};

// The column serves both window_rows and custom_limits. The mode must match exactly, leading blank
// included.
std::optional<std::size_t> mode_column(std::string_view mode) {
    if (mode == " /M40") return 0;
    if (mode == " /M41") return 1;
    if (mode == " /M43") return 2;
    return std::nullopt;
}

bool valid_choice(int choice) { return choice >= 1 && choice <= window_choice_count; }

}  // namespace

const char* window_choice_prompt(int choice) {
    return valid_choice(choice) ? window_rows[choice - 1].prompt : "";
}

const char* window_choice_name(int choice) {
    return valid_choice(choice) ? window_rows[choice - 1].name : "";
}

// Blank or unknown text matches no name and gives 1. For all blanks find_last_not_of returns npos,
// and npos + 1 wraps to 0, which leaves an empty view.
int window_choice_of(std::string_view window) {
    // The table keeps "CUSTOM" padded to its field's width.
    auto trimmed = [](std::string_view text) { return text.substr(0, text.find_last_not_of(' ') + 1); };
    for (int choice = 1; choice <= window_choice_count; ++choice)
        if (trimmed(window) == trimmed(window_choice_name(choice))) return choice;
    return 1;
}

int scale_choice_of(std::string_view scale) {
    if (scale == " /SB") return 2;
    if (scale == " /SS") return 3;
    return 1;
}

std::optional<WindowSwitches> fixed_window(int choice, std::string_view mode) {
    auto column = mode_column(mode);
    if (!column || !valid_choice(choice) || choice == custom_window_choice) return std::nullopt;
    const WindowLimit size = window_rows[choice - 1].sizes[*column];
    return WindowSwitches{" /WR" + std::to_string(size.width), " /WB" + std::to_string(size.height)};
}

std::optional<WindowLimit> custom_limit(std::string_view mode) {
    auto column = mode_column(mode);
    if (!column) return std::nullopt;
    return custom_limits[*column];
}

// With a limit of 640, a lowered width of 641 is too big, 640 asks again and 639 is accepted. One
// side over is enough, and too big is tested first.
CustomResult check_custom_window(int width, int height, WindowLimit limit) {
    if (width > limit.width || height > limit.height) return {CustomVerdict::too_big, {}};
    if (width >= limit.width || height >= limit.height) return {CustomVerdict::again, {}};
    // 0 (lowered to -1) or less stands for the whole width or height.
    if (width <= 0) width = limit.width - 1;
    if (height <= 0) height = limit.height - 1;
    return {CustomVerdict::accepted, {" /WR" + std::to_string(width), " /WB" + std::to_string(height)}};
}

CardReport read_card_report(std::string_view report) {
    CardReport card;
    // A report too short for a part leaves that part at its default, for which the adapter lookups
    // return empty text.
    if (report.size() >= 3) card.adapter = report[2];
    if (report.size() >= 9) card.memory = std::string(report.substr(5, 4));
    return card;
}

std::string adapter_name(char adapter) {
    switch (adapter) {
    case '1': return "MDA";
    case '2': return "CGA";
    case '3': return "EGA";
    case '4': return "MCGA";
    case '5': return "VGA";
    case '6': return "SVGA";
    case '7': return "HERC";
    default: return "";
    }
}

// The SVGA code '6' takes the empty default, because its mode depends on the memory size and comes
// from apply_svga_memory.
std::string adapter_mode(char adapter) {
    switch (adapter) {
    case '1': return " /M6";
    case '2': return " /M4";
    case '3': return " /M16";
    case '4':
    case '5': return " /M19";
    case '7': return " /M99";
    default: return "";
    }
}

// Any other memory size leaves MODE and RES as they were.
void apply_svga_memory(const CardReport& card, Globals& globals) {
    if (card.adapter != '6') return;
    if (card.memory == "0256") {
        globals.MODE = " /M40";
        globals.RES = "640 x 400 ";
    } else if (card.memory == "0512") {
        globals.MODE = " /M41";
        globals.RES = "640 x 480 ";
    } else if (card.memory == "1024") {
        globals.MODE = " /M43";
        globals.RES = "1024 x 768";
    }
}

std::string switch_digits(std::string_view windr_or_windb, std::size_t count) {
    std::string digits;
    // The digits start after a four-character prefix such as " /WR".
    for (std::size_t at = 4; at < windr_or_windb.size() && at < 4 + count; ++at)
        if (windr_or_windb[at] != ' ') digits += windr_or_windb[at];
    return digits;
}

}  // namespace frontend
