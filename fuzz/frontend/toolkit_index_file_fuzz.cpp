// Index files: whatever parses must encode and parse again to the same index.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "frontend/toolkit/index_file.h"

// Input the parser refuses ends the run quietly; an index that changes on its way through the
// encoder aborts, which libFuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace frontend::toolkit;
    auto index = parse_index_file(std::span<const uint8_t>(data, size));
    if (!index) return 0;
    auto again = parse_index_file(encode_index_file(*index));
    // A failed second parse is caught before `again` is dereferenced, and equal entry counts let
    // the loop below index both lists with one `i`.
    if (!again || again->field != index->field || again->key_width != index->key_width ||
        again->entries.size() != index->entries.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < index->entries.size(); ++i) {
        if (again->entries[i].record != index->entries[i].record || again->entries[i].key != index->entries[i].key) {
            std::abort();
        }
    }
    return 0;
}
