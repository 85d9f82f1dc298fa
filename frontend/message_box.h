#pragma once
// The one way every box of the front end is drawn: inside blanked, a double
// frame, the title over the top line, and a shadow of character 176 in "n+"
// down the column left of the frame and along the row below it.
#include <string>
#include <string_view>

namespace frontend {

struct BoxFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

struct TextAt {
    int row = 0;
    int column = 0;
    std::string_view text;
};

// Draws the box in `colour` and leaves that colour current for the box's lines.
void draw_shadowed_box(BoxFrame frame, std::string_view colour, TextAt title);

// The shadow alone, for boxes drawn in steps.
void draw_box_shadow(BoxFrame frame);

// The text cut to `width` characters (none for a width below 1), so that a
// line stays inside its frame.
inline std::string_view fit_width(std::string_view text, int width) {
    return text.substr(0, width > 0 ? std::size_t(width) : 0);
}

// The text cut to `width` characters from its start, "..." in place of what
// is left out, so that the end of a long path (the file's name) stays seen.
inline std::string fit_tail(std::string_view text, int width) {
    constexpr std::string_view cut = "...";
    if (width <= 0) return {};
    if (text.size() <= std::size_t(width)) return std::string(text);
    if (std::size_t(width) <= cut.size()) return std::string(text.substr(text.size() - std::size_t(width)));
    return std::string(cut) + std::string(text.substr(text.size() - (std::size_t(width) - cut.size())));
}

// The text cut to `width` characters in its middle, "..." in place of what is
// left out, so that a long name keeps its start and its extension.
inline std::string fit_middle(std::string_view text, int width) {
    constexpr std::string_view cut = "...";
    if (width <= 0) return {};
    if (text.size() <= std::size_t(width)) return std::string(text);
    if (std::size_t(width) <= cut.size()) return std::string(text.substr(0, std::size_t(width)));
    const std::size_t kept = std::size_t(width) - cut.size();
    const std::size_t tail = kept / 3;
    return std::string(text.substr(0, kept - tail)) + std::string(cut) + std::string(text.substr(text.size() - tail));
}

// The line every waiting box shows on its bottom frame line.
inline constexpr std::string_view press_any_key = " PRESS ANY KEY TO CONTINUE.";

}  // namespace frontend
