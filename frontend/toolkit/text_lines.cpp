/*
 * Splits a text held in memory into lines and cuts fixed columns out of them. The lines are views
 * into the caller's text, which must outlive them, while cut_column returns a string of its own.
 */
#include "frontend/toolkit/text_lines.h"

#include <algorithm>

namespace frontend::toolkit {

namespace {
constexpr char end_of_file = 26;
}  // namespace

std::vector<std::string_view> split_text_lines(std::string_view text) {
    text = text.substr(0, text.find(end_of_file));
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string cut_column(std::string_view line, const ColumnCut& cut) {
    std::size_t width = static_cast<std::size_t>(std::max(cut.width, 0));
    std::string text(width, ' ');
    if (cut.first_column < 1) return text;
    // Column 5 is offset 4: with width 3, a line of 6 characters gives its last two and one blank.
    std::size_t first = static_cast<std::size_t>(cut.first_column) - 1;
    if (first < line.size()) {
        std::string_view part = line.substr(first, width);
        std::copy(part.begin(), part.end(), text.begin());
    }
    return text;
}

}  // namespace frontend::toolkit
