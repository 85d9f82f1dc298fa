#include "engine/readers/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace engine {

void GifLzwDecoder::begin(uint8_t code_size) {
    code_size_ = code_size;
    clear_code_ = static_cast<uint16_t>(1u << code_size);
    end_code_ = static_cast<uint16_t>(clear_code_ + 1);
    // A root's string is its own value (its low byte, for the wide roots of a
    // code size of 9).
    for (uint16_t root = 0; root <= end_code_; ++root) {
        prefix_[root] = 0;
        suffix_[root] = static_cast<uint8_t>(root);
        length_[root] = 1;
    }
    reset_table();
    pending_at_ = pending_count_ = 0;
    bits_ = 0;
    bit_count_ = 0;
    block_left_ = 0;
    data_ended_ = false;
}

void GifLzwDecoder::reset_table() {
    code_width_ = static_cast<uint8_t>(code_size_ + 1);
    slot_limit_ = static_cast<uint16_t>(1u << code_width_);
    next_free_ = static_cast<uint16_t>(clear_code_ + 2);
    has_previous_ = false;
}

void GifLzwDecoder::fill_row(GifInput& in, uint8_t* row, std::size_t width) {
    std::size_t x = 0;
    while (x < width) {
        if (pending_count_ != 0) {
            std::size_t count = std::min(pending_count_, width - x);
            std::memcpy(row + x, pending_.data() + pending_at_, count);
            pending_at_ += count;
            pending_count_ -= count;
            x += count;
        } else if (data_ended_) {
            std::memset(row + x, 0, width - x);
            return;
        } else {
            x += decode(in, row + x, width - x);
        }
    }
}

bool GifLzwDecoder::next_data_byte(GifInput& in, uint8_t& byte) {
    if (block_left_ == 0) {
        uint8_t size = 0;
        if (!in.read(size) || size == 0) return false;
        block_left_ = size;
    }
    if (!in.read(byte)) return false;
    --block_left_;
    return true;
}

bool GifLzwDecoder::next_code(GifInput& in, uint16_t& code) {
    while (bit_count_ < code_width_) {
        uint8_t byte = 0;
        if (!next_data_byte(in, byte)) return false;
        bits_ |= uint32_t{byte} << bit_count_;
        bit_count_ = static_cast<uint8_t>(bit_count_ + 8);
    }
    code = static_cast<uint16_t>(bits_ & ((1u << code_width_) - 1));
    bits_ >>= code_width_;
    bit_count_ = static_cast<uint8_t>(bit_count_ - code_width_);
    return true;
}

// Writes the `length` pixels of `code`'s string, last pixel first, and gives
// its first pixel. The walk is counted, so a table entry can never lead it
// outside `out`.
uint8_t GifLzwDecoder::write_string(uint16_t code, uint8_t* out, std::size_t length) const {
    for (std::size_t i = length; i-- > 1;) {
        out[i] = suffix_[code];
        code = prefix_[code];
    }
    out[0] = suffix_[code];
    return out[0];
}

// The first code at the start or after a clear code adds no entry; a code
// that is no root there stands for pixel 0.
std::size_t GifLzwDecoder::first_string(uint16_t code, uint8_t* out) {
    if (code >= next_free_) code = 0;
    out[0] = suffix_[code];
    previous_ = code;
    has_previous_ = true;
    return 1;
}

// Decodes one code into `out` when its string fits into `room` (at least 1),
// else into the pending string. Gives the pixels written to `out`.
std::size_t GifLzwDecoder::decode(GifInput& in, uint8_t* out, std::size_t room) {
    uint16_t code = 0;
    if (!next_code(in, code) || code == end_code_) {
        data_ended_ = true;
        return 0;
    }
    if (code == clear_code_) {
        reset_table();
        return 0;
    }
    if (!has_previous_) return first_string(code, out);

    // A code not yet in the table is the entry about to be made: the previous
    // string plus its own first pixel. A code beyond that one is taken the
    // same way, which keeps every prefix below its entry.
    bool not_in_table = code >= next_free_;
    uint16_t known = not_in_table ? previous_ : code;
    std::size_t length = std::size_t{length_[known]} + (not_in_table ? 1 : 0);
    // Lengths grow by one per entry, so a string never exceeds the table.
    uint8_t* target = length <= room ? out : pending_.data();
    uint8_t first = write_string(known, target, length_[known]);
    if (not_in_table) target[length - 1] = first;

    uint16_t current = code;
    if (next_free_ < table_size) {
        prefix_[next_free_] = previous_;
        suffix_[next_free_] = first;
        length_[next_free_] = static_cast<uint16_t>(length_[previous_] + 1);
        if (not_in_table) current = next_free_;
        ++next_free_;
        if (next_free_ == slot_limit_ && code_width_ < widest_code) {
            ++code_width_;
            slot_limit_ = static_cast<uint16_t>(slot_limit_ << 1);
        }
    }
    previous_ = current;

    if (target == out) return length;
    pending_at_ = 0;
    pending_count_ = length;
    return 0;
}

}  // namespace engine
