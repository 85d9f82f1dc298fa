#pragma once
// DCX container page lookup: the byte range of one PCX page.
#include <cstdint>
#include <string_view>

namespace engine {

// In: the file window the container is read through (start, and length or -1
// to the end of the file). Out: the page's window and the container's pages.
struct DcxPage {
    int32_t start = 0;
    int32_t length = -1;
    int16_t page_count = 0;
};

// True when `name` is a DCX container holding page `page` (from 1); `found`
// is changed only then.
bool dcx_find_page(std::string_view name, int16_t page, DcxPage* found);

}  // namespace engine
