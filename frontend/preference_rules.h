#pragma once
// The arithmetic behind the preference menus and the settings panel: switch
// texts from choices, the card report, the custom window check. No screen.
#include <optional>
#include <string>
#include <string_view>

#include "frontend/globals.h"

namespace frontend {

// " /BR" + (10 x choice - 110) for a choice of 1 to 20 on the brightness scale.
std::string brightness_switch(int choice);

// The step of the brightness scale (1 to 20) that a brightness switch
// names; the default step 11 for a switch off the scale.
int brightness_choice(std::string_view br1);

// The interval in the counts TESTIME holds: 11000 a second.
constexpr long counts_per_second = 11000;
long interval_counts(int seconds);
// The whole seconds of an interval, as the interval form shows them (0 to 99).
long interval_seconds(long testime);

// Row 11 of the settings panel.
std::string viewing_time_line(long testime);

// Row of the scroll mark (5, 7, ... 19) for a record of `count`.
int scroll_mark_row(long record, long count);

// The six choices of the window size menu, in menu order (1-based).
constexpr int window_choice_count = 6;
constexpr int custom_window_choice = 6;
const char* window_choice_prompt(int choice);  // "FULL SCREEN     ", ...
const char* window_choice_name(int choice);    // "FULL    ", ...
// The choice whose name WINDOW holds; 1 (the full screen) for none.
int window_choice_of(std::string_view window);

// The row of the scaling menu (1 " /SO", 2 " /SB", 3 " /SS") for SCALE; 1 for none.
int scale_choice_of(std::string_view scale);

struct WindowSwitches {
    std::string windr;  // " /WR639"
    std::string windb;  // " /WB479"
};
// A fixed window size for a mode; nothing for the custom choice or a mode
// other than " /M40", " /M41" and " /M43".
std::optional<WindowSwitches> fixed_window(int choice, std::string_view mode);

// Largest custom window of a mode (640 x 400, 640 x 480, 1024 x 768).
struct WindowLimit {
    int width = 0;
    int height = 0;
};
std::optional<WindowLimit> custom_limit(std::string_view mode);

// One pass of the custom window form over the typed numbers, already lowered
// by one: too big, not yet below the limit, or accepted with the switches.
enum class CustomVerdict { too_big, again, accepted };
struct CustomResult {
    CustomVerdict verdict = CustomVerdict::again;
    WindowSwitches switches;  // set when accepted
};
CustomResult check_custom_window(int width, int height, WindowLimit limit);

// What QV_CARD's report says: the adapter code (third character) and, for
// SVGA, the video memory (characters 6 to 9).
struct CardReport {
    char adapter = 0;
    std::string memory;  // "1024", four digits, or empty
};
CardReport read_card_report(std::string_view report);

// VIDEO2 for an adapter code; empty for an unknown code.
std::string adapter_name(char adapter);
// MODE the card detection sets for a non-SVGA adapter code; empty when none.
std::string adapter_mode(char adapter);
// Applies the SVGA memory rows: MODE and RES for 256, 512 and 1024 KB.
void apply_svga_memory(const CardReport& card, Globals& globals);

// The characters 5 to 8 of WINDR (5 to 7 of WINDB) with blanks removed.
std::string switch_digits(std::string_view windr_or_windb, std::size_t count);

}  // namespace frontend
