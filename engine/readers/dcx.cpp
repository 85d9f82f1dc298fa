#include "engine/readers/dcx.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/base/dos_files.h"
#include "engine/readers/byte_source.h"

namespace engine {
namespace {

constexpr uint32_t dcx_magic = 987654321;
// The record's page count is a signed word.
constexpr int16_t most_pages = std::numeric_limits<int16_t>::max();

// The next 4-byte value of the page table; nothing at the end of the file.
std::optional<uint32_t> read_value(uint16_t file) {
    uint8_t bytes[4];
    if (file_read(bytes, 1, sizeof bytes, file) != sizeof bytes) return std::nullopt;
    return ByteSource(bytes).read<uint32_t>();
}

// The table ends at an offset of 0 or at the end of the file.
uint32_t next_offset(uint16_t file) { return read_value(file).value_or(0); }

std::optional<int32_t> as_position(int64_t value) {
    if (value < 0 || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

bool dcx_find_page(std::string_view name, int16_t page, DcxPage* found) {
    if (!found || page < 1) return false;
    FileHandle file = open_picture(name, ".dcx");
    if (!file || read_value(file.get()) != dcx_magic) return false;

    uint32_t offset = 0;
    for (int16_t passed = 0; passed < page; ++passed) {
        offset = next_offset(file.get());
        if (offset == 0) return false;
    }
    const uint32_t following = next_offset(file.get());
    int16_t count = page;
    for (uint32_t more = following; more != 0 && count < most_pages; more = next_offset(file.get())) ++count;

    // The page ends where the next begins; the last one, or one whose
    // successor lies before it, runs to the end of the container's window.
    const int64_t base = found->start;
    auto start = as_position(base + offset);
    if (!start) return false;
    std::optional<int64_t> end;
    if (found->length != -1) end = base + found->length;
    if (following > offset) end = std::min(base + following, end.value_or(base + following));
    int32_t length = -1;
    if (end) {
        auto size = as_position(*end - *start);
        if (!size || *size == 0) return false;
        length = *size;
    }
    *found = DcxPage{*start, length, count};
    return true;
}

}  // namespace engine
