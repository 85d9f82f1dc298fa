/*
 * Converts an IndexFile to and from its byte form and passes those bytes through the toolkit's
 * file functions. Writing goes through write_scratch_file, so an index the disk refuses is held in
 * memory, and read_index_file finds it there because read_whole_file looks in memory first. The
 * parser refuses what does not fit the format, while the encoder cuts or pads what it is given
 * until it does.
 */
#include "frontend/toolkit/index_file.h"

#include <algorithm>
#include <cstring>

#include "frontend/toolkit/files.h"

namespace frontend::toolkit {
namespace {

constexpr char magic[4] = {'P', 'X', 'I', 'X'};
constexpr uint16_t version = 1;
constexpr std::size_t name_size = 11;
// 4 + 2 + 11 + 1 + 4 bytes: magic, version, field name, key width and entry count.
constexpr std::size_t header_size = 22;
constexpr int max_key_width = 254;

// Does not check the range: the caller must make sure that four bytes stand at `at`. Each byte is
// widened before the shift, so a high top byte does not run into an int's sign bit.
uint32_t read_u32(std::span<const uint8_t> bytes, std::size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::optional<IndexFile> parse_index_file(std::span<const uint8_t> bytes) {
    if (bytes.size() < header_size || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return std::nullopt;
    if ((bytes[4] | bytes[5] << 8) != version) return std::nullopt;
    IndexFile index;
    auto name = bytes.subspan(6, name_size);
    // A name that fills its 11 bytes has no NUL, and the whole span is taken.
    index.field.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t{0}));
    index.key_width = bytes[17];
    if (index.key_width < 1 || index.key_width > max_key_width) return std::nullopt;
    uint64_t count = read_u32(bytes, 18);
    uint64_t entry_size = 4 + static_cast<uint64_t>(index.key_width);
    // The product is formed in 64 bits and cannot wrap. Two entries with keys of 8 take 2 * 12 =
    // 24 bytes, so that file must be exactly 46 long. This check must stay ahead of reserve, which
    // trusts the count, and of the loop, which reads whole entries.
    if (count * entry_size != bytes.size() - header_size) return std::nullopt;
    index.entries.reserve(count);
    for (std::size_t at = header_size; at < bytes.size(); at += entry_size) {
        IndexEntry entry;
        entry.record = read_u32(bytes, at);
        if (entry.record == 0) return std::nullopt;
        auto key = bytes.subspan(at + 4, index.key_width);
        entry.key.assign(key.begin(), key.end());
        index.entries.push_back(std::move(entry));
    }
    return index;
}

std::vector<uint8_t> encode_index_file(const IndexFile& index) {
    // Keeps the width within what the parser accepts and one byte can hold; a width of 0 is
    // written as 1.
    int width = std::clamp(index.key_width, 1, max_key_width);
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    out.push_back(version & 0xFF);
    out.push_back(version >> 8);
    for (std::size_t i = 0; i < name_size; ++i) {
        out.push_back(i < index.field.size() ? static_cast<uint8_t>(index.field[i]) : 0);
    }
    out.push_back(static_cast<uint8_t>(width));
    put_u32(out, static_cast<uint32_t>(index.entries.size()));
    for (const IndexEntry& entry : index.entries) {
        put_u32(out, entry.record);
        std::string key = entry.key;
        // Cuts or blank-pads the key so that entries keep the one size the parser counts on.
        key.resize(width, ' ');
        out.insert(out.end(), key.begin(), key.end());
    }
    return out;
}

bool write_index_file(std::string_view dos_name, const IndexFile& index) {
    std::vector<uint8_t> bytes = encode_index_file(index);
    return write_scratch_file(dos_name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<IndexFile> read_index_file(std::string_view dos_name) {
    std::optional<std::string> bytes = read_whole_file(dos_name);
    if (!bytes) return std::nullopt;
    return parse_index_file(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace frontend::toolkit
