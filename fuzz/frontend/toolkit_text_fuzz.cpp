// The text the toolkit takes apart: listing lines cut into columns, colour
// strings and file name patterns.
#include <cstdint>
#include <string_view>

#include "frontend/toolkit/colour.h"
#include "frontend/toolkit/listing.h"
#include "frontend/toolkit/text_lines.h"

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
    return 0;
}
