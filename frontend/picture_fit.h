#pragma once
// The arithmetic of the view and print commands, without screen or engine:
// the picture's size from the identification string, the window fitted to
// the picture, the print size in inches and the slide-show wait.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frontend {

struct PictureSize {
    long width = 0;
    long height = 0;
};

// Width and height from QV_ANYID's answer ("00 GIF 0800 0600 08 256 ...");
// nothing for a result code other than "00" or an answer without them.
std::optional<PictureSize> read_picture_size(std::string_view identification);

// The number a window switch carries (" /WR639" -> 639); 0 when it has none.
long switch_number(std::string_view windr_or_windb);
std::string windr_switch(long width);   // " /WR" + width
std::string windb_switch(long height);  // " /WB" + height

// The largest window of a fixed size (WINDOW2 "FUL", "3/4", "1/2", "1/4" or
// "1/8") in " /M40", " /M41" or " /M43"; nothing for anything else.
std::optional<PictureSize> fit_limit(std::string_view window2, std::string_view mode);

// The window for a picture within a limit: the picture's own size when it
// fits; else, for a picture too big on its longer side, the largest window
// of its proportions within the limit, cut to whole pixels. Nothing when no
// case applies (a picture that does not fit with equal sides, or one too big
// only on its shorter side).
std::optional<PictureSize> fit_window(PictureSize picture, PictureSize limit);

// A length in inches, numerator / denominator, to two decimals rounded half
// up: inches_text(639 * 8, 640) == "7.99".
std::string inches_text(long numerator, long denominator);

// The print size switches WR1 (" /WR7.99") and WB1 (" /WB5.99"): the
// picture's right and bottom edges, in inches from the page's corner.
struct PrintSize {
    std::string WR1;
    std::string WB1;
};
// The left and top margin of every print string (" /WL0.65 /WT0.65"), in
// hundredths of an inch. A picture no larger than it has its right or bottom
// edge put at the margin plus its size instead of at its size.
inline constexpr long print_margin_hundredths = 65;
// A window printed at the inches per pixel of its mode; nothing for a mode
// other than " /M40", " /M41" and " /M43".
std::optional<PrintSize> print_size_for_mode(PictureSize window, std::string_view mode);
// A custom window printed at 80 pixels an inch.
PrintSize print_size_for_custom(PictureSize window);

// Clock ticks of the slide-show wait: TESTIME / 11000 seconds, to the
// nearest tick; none for an interval of 0 or less.
uint32_t slide_wait_ticks(long testime);

}  // namespace frontend
