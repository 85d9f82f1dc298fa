/*
 * Finds a drawing's box by reading the file in 1024-byte blocks, cutting them into lines and
 * handing each line to take_line, which gathers the boxes in a Scan. parse_bounding_box turns one
 * line into whole points through four calls of read_edge, each taking its number off the front of
 * the same text, so their order is the order of the edges. The first box found in the header is
 * the answer, unless the header defers it; then reading goes on to the end of the file.
 */
#include "engine/print/eps_box.h"

#include <array>
#include <cstdint>

#include "engine/base/dos_files.h"

namespace engine {
namespace {

constexpr std::string_view box_comment = "%%BoundingBox:";
// DSC lines are at most 255 characters; longer ones are no box.
constexpr std::size_t longest_line = 255;
// Coordinates beyond this many points are no drawing's box.
constexpr int64_t farthest_edge = 100000;  // keeps the placing arithmetic within 64 bits

void skip_blanks(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// A number "-12", "3.75": its floor and ceiling, or nothing.
struct Edge {
    int64_t floor, ceiling;
};
std::optional<Edge> read_edge(std::string_view& text) {
    skip_blanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int64_t whole = 0;
    bool digits = false, fraction = false;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        whole = whole * 10 + (text.front() - '0');
        // Tested after each digit, so whole never passes 1000009 and a long run of digits cannot
        // overflow.
        if (whole > farthest_edge) return std::nullopt;
        digits = true;
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            fraction = fraction || text.front() != '0';
            digits = true;
            text.remove_prefix(1);
        }
    }
    // At least one digit is needed, and a blank or the end must follow: "." and "12pt" both fail.
    if (!digits || (!text.empty() && text.front() != ' ' && text.front() != '\t')) return std::nullopt;
    if (!negative) return Edge{whole, whole + (fraction ? 1 : 0)};
    // Below zero the fraction moves the floor, not the ceiling: "-3.75" gives -4 and -3, where
    // "3.75" gives 3 and 4.
    return Edge{-whole - (fraction ? 1 : 0), -whole};
}

struct Scan {
    std::optional<PointBox> header_box;
    std::optional<PointBox> last_box;
    bool deferred = false;    // "(atend)" in the header
    bool in_header = true;
};

void take_line(Scan& scan, std::string_view line) {
    if (scan.in_header && (line.rfind("%%EndComments", 0) == 0 || line.rfind("%", 0) != 0)) scan.in_header = false;
    if (line.rfind(box_comment, 0) != 0) return;
    std::string_view rest = line.substr(box_comment.size());
    skip_blanks(rest);
    // The deferring line still goes on to the parser, which rejects it at the bracket, so it
    // leaves no box behind.
    if (scan.in_header && rest.rfind("(atend)", 0) == 0) scan.deferred = true;
    const std::optional<PointBox> box = parse_bounding_box(line);
    if (!box) return;
    if (scan.in_header && !scan.header_box) scan.header_box = box;
    scan.last_box = box;
}

}  // namespace

std::optional<PointBox> parse_bounding_box(std::string_view line) {
    if (line.rfind(box_comment, 0) != 0) return std::nullopt;
    line.remove_prefix(box_comment.size());
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    std::array<Edge, 4> edges{};
    for (Edge& edge : edges) {
        const std::optional<Edge> e = read_edge(line);
        if (!e) return std::nullopt;
        edge = *e;
    }
    skip_blanks(line);
    if (!line.empty()) return std::nullopt;
    const PointBox box{static_cast<int32_t>(edges[0].floor), static_cast<int32_t>(edges[1].floor),
                       static_cast<int32_t>(edges[2].ceiling), static_cast<int32_t>(edges[3].ceiling)};
    // place_drawing divides by the box's width and height, so neither may be zero or negative.
    if (box.right <= box.left || box.top <= box.bottom) return std::nullopt;
    return box;
}

std::optional<PointBox> read_eps_bounding_box(std::string_view name) {
    FileHandle file = open_picture(name, ".eps");
    if (!file) return std::nullopt;
    Scan scan;
    std::array<char, 1024> block{};
    std::array<char, longest_line + 1> line{};
    std::size_t length = 0;
    bool overlong = false;
    auto end_line = [&] {
        if (!overlong) take_line(scan, std::string_view(line.data(), length));
        length = 0;
        overlong = false;
    };
    for (;;) {
        const std::size_t got = file_read(block.data(), 1, block.size(), file.get());
        for (std::size_t i = 0; i < got; ++i) {
            const char c = block[i];
            if (c == '\r' || c == '\n') {
                end_line();
            } else if (length < longest_line) {
                line[length++] = c;
            } else {
                // The rest of the line is dropped, and end_line then discards the part already
                // stored instead of parsing a cut-off line.
                overlong = true;
            }
        }
        if (got < block.size()) break;
        // The header's box is enough unless the header defers it.
        if (!scan.in_header && !scan.deferred) break;
    }
    // The last line may have no line end, and a deferred box may well stand there.
    end_line();
    return scan.deferred ? scan.last_box : scan.header_box;
}

}  // namespace engine
