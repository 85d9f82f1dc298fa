#pragma once
// DCX container page lookup: the byte range of one PCX page.
#include <cstdint>
#include <string_view>

namespace engine {

struct DcxPage {
    int32_t start = 0;
    int32_t length = -1;
    int16_t page_count = 0;
};

// True when `name` is a DCX container holding page `page` (from 1).
bool dcx_find_page(std::string_view name, int16_t page, DcxPage* found);

}  // namespace engine
