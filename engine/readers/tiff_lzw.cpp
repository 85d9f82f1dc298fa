#include "engine/readers/tiff_lzw.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr uint16_t clear_code = 256;
constexpr uint16_t end_code = 257;
constexpr uint32_t first_free_entry = 258;
constexpr uint32_t narrowest_code = 9;
constexpr uint32_t widest_code = 12;

}  // namespace

void TiffLzw::reset() {
    for (uint32_t i = 0; i < 256; ++i) {
        prefix_[i] = no_code;
        length_[i] = 1;
        suffix_[i] = first_[i] = static_cast<uint8_t>(i);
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

bool TiffLzw::next_code(ByteSource& input, uint16_t& code) {
    while (bit_count_ < width_) {
        if (block_at_ == block_.size()) {
            block_ = input.next_bytes();
            block_at_ = 0;
            if (block_.empty()) return false;
        }
        bits_ = (bits_ << 8 | block_[block_at_++]) & 0xFFFFFF;
        bit_count_ += 8;
    }
    bit_count_ -= width_;
    code = static_cast<uint16_t>((bits_ >> bit_count_) & ((1u << width_) - 1));
    return true;
}

void TiffLzw::add_entry(uint16_t prefix, uint8_t suffix) {
    if (next_entry_ >= table_size) return;  // a full table stays as it is until a clear code
    prefix_[next_entry_] = prefix;
    suffix_[next_entry_] = suffix;
    first_[next_entry_] = first_[prefix];
    length_[next_entry_] = static_cast<uint16_t>(length_[prefix] + 1);
    ++next_entry_;
    // One code early: the writer widens as soon as the next entry would need it.
    if (next_entry_ + 1 >= (1u << width_) && width_ < widest_code) ++width_;
}

// Acts on one code; false for a code the table cannot yet hold.
bool TiffLzw::take(uint16_t code) {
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
        const uint8_t suffix = code < next_entry_ ? first_[code] : first_[previous_];
        add_entry(previous_, suffix);
    }
    previous_ = code;
    const uint32_t length = length_[code];
    uint16_t at = code;
    for (uint32_t i = length; i-- > 0;) {
        string_[i] = suffix_[at];
        at = prefix_[at];
    }
    string_at_ = 0;
    string_end_ = length;
    return true;
}

bool TiffLzw::read(ByteSource& input, std::span<uint8_t> out) {
    std::size_t filled = 0;
    bool broken = false;
    while (filled < out.size()) {
        if (string_at_ < string_end_) {
            const std::size_t now = std::min<std::size_t>(string_end_ - string_at_, out.size() - filled);
            std::memcpy(out.data() + filled, string_.data() + string_at_, now);
            string_at_ += static_cast<uint32_t>(now);
            filled += now;
            continue;
        }
        uint16_t code = 0;
        if (ended_ || !next_code(input, code) || !take(code)) {
            broken = true;
            break;
        }
    }
    std::memset(out.data() + filled, 0, out.size() - filled);
    return !broken;
}

}  // namespace engine
