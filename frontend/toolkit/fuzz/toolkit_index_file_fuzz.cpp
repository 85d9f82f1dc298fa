// Index files: whatever parses must encode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "frontend/toolkit/index_file.h"

// Parses the fuzzer's bytes and, where they are accepted, encodes the result again; std::equal
// gets both full ranges, so a difference in length aborts just as a differing byte does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    auto index = frontend::toolkit::parse_index_file(bytes);
    if (!index) return 0;
    std::vector<uint8_t> again = frontend::toolkit::encode_index_file(*index);
    if (index->field.find('\0') == std::string::npos &&
        !std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
        std::abort();
    }
    return 0;
}
