#pragma once
// Reads a file that may be gzip-compressed (plain files read as they are).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace machine::bios {

// The file's bytes, at most `limit` of them; nothing when it cannot be read
// or is larger.
std::optional<std::vector<uint8_t>> read_gzip_file(const std::string& path, std::size_t limit);

}  // namespace machine::bios
