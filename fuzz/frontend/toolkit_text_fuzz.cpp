// The text the toolkit takes apart: listing lines cut into columns, colour
// strings, file name patterns, and host names made code page 437 and cut to
// the panel's room.
#include <cstdint>
#include <string_view>

#include "frontend/message_box.h"
#include "frontend/toolkit/colour.h"
#include "frontend/toolkit/listing.h"
#include "frontend/toolkit/text_lines.h"
#include "machine/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace frontend::toolkit;
    const ColumnCut cuts[] = {{"FILES", 1, 8}, {"EXT", 10, 3}, {"MARKED", 13, 1}, {"DEL", 14, 1}, {"X", -5, 4},
                              {"Y", 1000, 2}, {"Z", 3, -1}};
    for (std::string_view line : split_text_lines(text)) {
        for (const ColumnCut& cut : cuts) cut_column(line, cut);
    }
    parse_colour(text);
    std::size_t half = text.size() / 2;
    matches_pattern(text.substr(0, half), text.substr(half));
    // One character a code point, never more than the bytes, and the cut no
    // wider than asked.
    const std::string shown = machine::utf8_to_cp437(text);
    if (shown.size() > text.size()) __builtin_trap();
    const int width = int(size % 80);
    if (frontend::fit_middle(shown, width).size() > std::size_t(width)) __builtin_trap();
    return 0;
}
