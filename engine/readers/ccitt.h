#pragma once
// Facsimile rows: modified Huffman (T.4 one-dimensional) and T.6
// two-dimensional coding, decoded one row at a time into a bit row, 0 for the
// pixels of white runs and 1 for those of black runs, first pixel in bit 7 of
// the first byte.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/readers/byte_source.h"

namespace engine::ccitt {

// One run-length code of the T.4 tables, its bits written out as text.
struct RunCode {
    uint16_t run;
    const char* bits;  // "00110101"
};

// Terminating codes (runs 0 to 63) and make-up codes (64 to 1728) of each
// colour, and the extended make-up codes (1792 to 2560) both colours share.
std::span<const RunCode> white_codes();
std::span<const RunCode> black_codes();
std::span<const RunCode> extended_codes();

// Bits most significant first from a byte source. Past the end of the input
// it yields zeros and remembers that a code ran past the end.
class BitReader {
public:
    // Starts afresh on `source` (a new strip).
    void attach(ByteSource* source);

    // The next `count` bits (at most 16) without taking them.
    uint32_t peek(int count) {
        if (count_ < count) fill();
        return static_cast<uint32_t>(bits_ >> (64 - count));
    }
    void consume(int count) {
        if (count_ < count) fill();
        if (count > count_) {
            overrun_ = true;
            count = count_;
        }
        bits_ <<= count;
        count_ -= count;
    }
    // True once a code was taken past the end of the input.
    bool overrun() const { return overrun_; }
    // Drops the rest of the byte being read.
    void align_to_byte() { consume(count_ % 8); }
    // Takes everything up to and including the next end-of-line code (at
    // least eleven 0 bits and a 1 bit); false when the input ends first.
    bool skip_past_eol();

private:
    void fill();

    ByteSource* source_ = nullptr;
    std::span<const uint8_t> block_;  // bytes taken from the source, not yet read
    std::size_t at_ = 0;
    uint64_t bits_ = 0;  // the bits not yet taken, first one in bit 63
    int count_ = 0;
    bool ended_ = false;
    bool overrun_ = false;
};

// One modified Huffman row of `width` pixels into `row` (at least
// (width + 7) / 8 bytes; cleared first). False for a code not in the tables,
// a white run past the width or input that ends early; the row is then
// complete up to where decoding stopped and white after it.
bool decode_mh_row(BitReader& bits, std::span<uint8_t> row, int32_t width);

// One T.6 row against the row above (`reference`, same layout; all white
// for the first row). Failures as above, and the uncompressed extension.
bool decode_t6_row(BitReader& bits, std::span<const uint8_t> reference, std::span<uint8_t> row, int32_t width);

}  // namespace engine::ccitt
