#pragma once
// The toolkit's index files ("MARKED.NTX", "DEL.NTX"): the rows of a table in
// the order of one field, as they were when the order was made. All numbers
// little-endian:
//
//   offset  size   content
//   0       4      "PXIX"
//   4       2      version, 1
//   6       11     key field name, padded with NUL bytes
//   17      1      key width w, 1 to 254
//   18      4      number of entries n
//   22      n*(4+w) entries in key order: record number (from 1), key bytes
//
// Nothing else follows. The file is rewritten whenever the order is made.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frontend::toolkit {

struct IndexEntry {
    uint32_t record = 0;
    std::string key;  // exactly the key width
};

struct IndexFile {
    std::string field;
    int key_width = 1;
    std::vector<IndexEntry> entries;
};

// Nothing for anything that is not a whole, consistent index file.
std::optional<IndexFile> parse_index_file(std::span<const uint8_t> bytes);
std::vector<uint8_t> encode_index_file(const IndexFile& index);

// Through the DOS layer; false / nothing on any failure.
bool write_index_file(std::string_view dos_name, const IndexFile& index);
std::optional<IndexFile> read_index_file(std::string_view dos_name);

}  // namespace frontend::toolkit
