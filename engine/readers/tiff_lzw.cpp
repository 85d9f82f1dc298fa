#include "engine/readers/tiff_lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {
namespace {

constexpr uint16_t clear_code = 256;
constexpr uint16_t end_code = 257;
constexpr uint32_t first_free_entry = 258;
constexpr uint32_t narrowest_code = 9;
constexpr uint32_t widest_code = 12;
// Bits held at most: whole bytes are added while a byte still fits.
constexpr uint32_t held_bits = 64;

}  // namespace

void TiffLzw::reset() {
    for (uint32_t i = 0; i < 256; ++i) {
        const auto byte = static_cast<uint8_t>(i);
        table_[i] = Entry{no_code, 1, byte, byte};
    }
    next_entry_ = first_free_entry;
    width_ = narrowest_code;
    previous_ = no_code;
    string_at_ = string_end_ = 0;
    bits_ = bit_count_ = 0;
    block_ = {};
    block_at_ = 0;
    ended_ = false;
}

inline bool TiffLzw::next_code(ByteSource& input, uint16_t& code) {
    if (bit_count_ < width_ && block_.size() - block_at_ >= sizeof(uint64_t)) {
        // Eight bytes at once, as many of them taken as the holder has room for.
        uint64_t ahead = 0;
        std::memcpy(&ahead, block_.data() + block_at_, sizeof ahead);
        if constexpr (std::endian::native == std::endian::little) ahead = __builtin_bswap64(ahead);
        const uint32_t taken = (held_bits - bit_count_) / 8;  // 6 to 8: fewer than 12 bits are held
        bits_ = taken == 8 ? ahead : bits_ << (8 * taken) | ahead >> (held_bits - 8 * taken);
        block_at_ += taken;
        bit_count_ += 8 * taken;
    } else if (bit_count_ < width_) {
        // As many whole bytes as the holder takes, at least enough for a code.
        while (bit_count_ + 8 <= held_bits) {
            if (block_at_ == block_.size()) {
                if (bit_count_ >= width_) break;
                block_ = input.next_bytes();
                block_at_ = 0;
                if (block_.empty()) return false;
            }
            bits_ = bits_ << 8 | block_[block_at_++];
            bit_count_ += 8;
        }
    }
    bit_count_ -= width_;
    code = static_cast<uint16_t>((bits_ >> bit_count_) & ((1u << width_) - 1));
    return true;
}

inline void TiffLzw::add_entry(uint16_t prefix, uint8_t suffix) {
    if (next_entry_ >= table_size) return;  // a full table stays as it is until a clear code
    const Entry& before = table_[prefix];
    table_[next_entry_] = Entry{prefix, static_cast<uint16_t>(before.length + 1), suffix, before.first};
    ++next_entry_;
    // One code early: the writer widens as soon as the next entry would need it.
    if (next_entry_ + 1 >= (1u << width_) && width_ < widest_code) ++width_;
}

// Acts on one code; false for a code the table cannot yet hold.
inline bool TiffLzw::take(uint16_t code) {
    if (code == clear_code) {
        next_entry_ = first_free_entry;
        width_ = narrowest_code;
        previous_ = no_code;
        return true;
    }
    if (code == end_code) {
        ended_ = true;
        return true;
    }
    if (previous_ == no_code) {
        if (code >= clear_code) return false;
    } else {
        if (code > next_entry_ || (code == next_entry_ && next_entry_ >= table_size)) return false;
        const uint8_t suffix = code < next_entry_ ? table_[code].first : table_[previous_].first;
        add_entry(previous_, suffix);
    }
    previous_ = code;
    return true;
}

// The string of `code`, from its last byte back along its prefixes.
inline void TiffLzw::write_string(uint16_t code, uint8_t* out) const {
    for (uint32_t i = table_[code].length; i-- > 0;) {
        const Entry& entry = table_[code];
        out[i] = entry.suffix;
        code = entry.prefix;
    }
}

// Takes codes until `count` bytes are had: written to `out` (when `write`)
// or passed over. The string of the code that runs past the end is kept,
// and what is left of it begins the next piece.
template <bool write>
bool TiffLzw::decode(ByteSource& input, uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    if (string_at_ < string_end_) {
        const std::size_t now = std::min<std::size_t>(string_end_ - string_at_, count);
        if constexpr (write) std::memcpy(out, string_.data() + string_at_, now);
        string_at_ += static_cast<uint32_t>(now);
        done = now;
    }
    while (done < count) {
        uint16_t code = 0;
        if (ended_ || !next_code(input, code) || !take(code)) {
            if constexpr (write) std::memset(out + done, 0, count - done);
            return false;
        }
        if (code == clear_code || code == end_code) continue;
        const std::size_t length = table_[code].length;
        const std::size_t room = count - done;
        if (length <= room) {
            if constexpr (write) write_string(code, out + done);
            done += length;
            continue;
        }
        write_string(code, string_.data());
        if constexpr (write) std::memcpy(out + done, string_.data(), room);
        string_at_ = static_cast<uint32_t>(room);
        string_end_ = static_cast<uint32_t>(length);
        done = count;
    }
    return true;
}

bool TiffLzw::read(ByteSource& input, std::span<uint8_t> out) {
    return decode<true>(input, out.data(), out.size());
}

bool TiffLzw::skip(ByteSource& input, std::size_t count) { return decode<false>(input, nullptr, count); }

}  // namespace engine
