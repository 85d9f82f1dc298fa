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
        uint8_t pixel = static_cast<uint8_t>(root);
        tail_[root] = Chunk{pixel};
        rest_[root] = 0;
        first_[root] = pixel;
        length_[root] = 1;
    }
    reset_table();
    pending_at_ = pending_count_ = 0;
    bits_ = 0;
    bit_count_ = 0;
    block_left_ = 0;
    chunk_ = {};
    chunk_at_ = 0;
    data_ended_ = false;
}

void GifLzwDecoder::reset_table() {
    code_width_ = static_cast<uint8_t>(code_size_ + 1);
    slot_limit_ = static_cast<uint16_t>(1u << code_width_);
    next_free_ = static_cast<uint16_t>(clear_code_ + 2);
    has_previous_ = false;
}

template <bool write>
bool GifLzwDecoder::advance(ByteSource& in, uint8_t* row, std::size_t width) {
    std::size_t x = 0;
    while (x < width) {
        if (pending_count_ != 0) {
            std::size_t count = std::min(pending_count_, width - x);
            if constexpr (write) std::memcpy(row + x, pending_.data() + pending_at_, count);
            pending_at_ += count;
            pending_count_ -= count;
            x += count;
        } else if (data_ended_) {
            if constexpr (write) std::memset(row + x, 0, width - x);
            return false;
        } else {
            x += decode<write>(in, write ? row + x : nullptr, width - x);
        }
    }
    return true;
}

template bool GifLzwDecoder::advance<true>(ByteSource&, uint8_t*, std::size_t);
template bool GifLzwDecoder::advance<false>(ByteSource&, uint8_t*, std::size_t);

// Takes the next bytes of the sub-block begun, or of the next one; false at
// the empty sub-block or the end of the file.
bool GifLzwDecoder::next_chunk(ByteSource& in) {
    if (block_left_ == 0) {
        const std::optional<uint8_t> size = in.read<uint8_t>();
        if (!size || *size == 0) return false;
        block_left_ = *size;
    }
    chunk_ = in.next_bytes(block_left_);
    chunk_at_ = 0;
    block_left_ = static_cast<uint8_t>(block_left_ - chunk_.size());
    return !chunk_.empty();
}

inline bool GifLzwDecoder::next_code(ByteSource& in, uint16_t& code) {
    while (bit_count_ < code_width_) {
        if (chunk_at_ == chunk_.size() && !next_chunk(in)) return false;
        bits_ |= uint32_t{chunk_[chunk_at_++]} << bit_count_;
        bit_count_ = static_cast<uint8_t>(bit_count_ + 8);
    }
    code = static_cast<uint16_t>(bits_ & ((1u << code_width_) - 1));
    bits_ >>= code_width_;
    bit_count_ = static_cast<uint8_t>(bit_count_ - code_width_);
    return true;
}

// Writes the pixels of `code`'s string: its tail, then the full chunks
// before it, from the end back. The lengths are kept consistent when entries
// are made, and the walk stops at the front of `out` whatever the table says.
void GifLzwDecoder::write_string(uint16_t code, uint8_t* out) const {
    std::size_t at = length_[code];
    std::size_t tail = tail_length(at);
    at -= tail;
    std::memcpy(out + at, tail_[code].data(), tail);
    code = rest_[code];
    while (at >= chunk_size) {
        at -= chunk_size;
        std::memcpy(out + at, tail_[code].data(), chunk_size);
        code = rest_[code];
    }
}

// The entry `previous`'s string plus `pixel`: a full tail starts a new one.
void GifLzwDecoder::add_entry(uint16_t previous, uint8_t pixel) {
    uint16_t entry = next_free_;
    std::size_t tail = tail_length(length_[previous]);
    if (tail == chunk_size) {
        tail_[entry] = Chunk{pixel};
        rest_[entry] = previous;
    } else {
        tail_[entry] = tail_[previous];
        tail_[entry][tail] = pixel;
        rest_[entry] = rest_[previous];
    }
    first_[entry] = first_[previous];
    length_[entry] = static_cast<uint16_t>(length_[previous] + 1);
}

// The first code at the start or after a clear code adds no entry; a code
// that is no root there stands for pixel 0.
std::size_t GifLzwDecoder::first_string(uint16_t code, uint8_t* out) {
    if (code >= next_free_) code = 0;
    out[0] = first_[code];
    previous_ = code;
    has_previous_ = true;
    return 1;
}

// Decodes codes into `out` while their strings fit into `room` (at least 1);
// the string that does not fit goes to the pending string. Gives the pixels
// written to `out` (or, when not `write`, passed over without writing).
template <bool write>
std::size_t GifLzwDecoder::decode(ByteSource& in, uint8_t* out, std::size_t room) {
    std::size_t written = 0;
    while (written < room) {
        uint16_t code = 0;
        if (!next_code(in, code) || code == end_code_) {
            data_ended_ = true;
            break;
        }
        if (code == clear_code_) {
            reset_table();
            continue;
        }
        if (!has_previous_) {
            uint8_t first = 0;
            written += first_string(code, write ? out + written : &first);
            continue;
        }

        // A code not yet in the table is the entry about to be made: the
        // previous string plus its own first pixel. A code beyond that one is
        // taken the same way, which keeps every entry's rest below it.
        bool not_in_table = code >= next_free_;
        uint16_t known = not_in_table ? previous_ : code;
        std::size_t length = std::size_t{length_[known]} + (not_in_table ? 1 : 0);
        // Lengths grow by one per entry, so a string never exceeds the table.
        bool fits = length <= room - written;
        uint8_t first = first_[known];
        if (write || !fits) {
            uint8_t* target = fits ? out + written : pending_.data();
            write_string(known, target);
            if (not_in_table) target[length - 1] = first;
        }

        uint16_t current = code;
        if (next_free_ < table_size) {
            add_entry(previous_, first);
            if (not_in_table) current = next_free_;
            ++next_free_;
            if (next_free_ == slot_limit_ && code_width_ < widest_code) {
                ++code_width_;
                slot_limit_ = static_cast<uint16_t>(slot_limit_ << 1);
            }
        }
        previous_ = current;

        if (!fits) {
            pending_at_ = 0;
            pending_count_ = length;
            break;
        }
        written += length;
    }
    return written;
}

}  // namespace engine
