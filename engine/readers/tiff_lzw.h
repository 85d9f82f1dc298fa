#pragma once
// TIFF LZW (compression 5): codes most significant bit first, 9 to 12 bits
// wide, each width taken one code early as every current writer does.
// Decoded forward a piece at a time, so a strip never has to be held whole;
// bytes passed over walk the codes and keep the table without writing them.
#include <array>
#include <cstdint>
#include <span>

#include "engine/readers/byte_source.h"

namespace engine {

class TiffLzw {
public:
    // A new strip: the table cleared, no bits pending.
    void reset();
    // Fills `out` with the strip's next bytes; false when the code stream is
    // broken or ends first (the rest of `out` is then 0).
    bool read(ByteSource& input, std::span<uint8_t> out);
    // Passes over the strip's next `count` bytes as read would, without
    // writing them; false when the code stream is broken or ends first.
    bool skip(ByteSource& input, std::size_t count);

private:
    static constexpr uint32_t table_size = 4096;
    static constexpr uint16_t no_code = 0xFFFF;

    // A string: the code of all but its last byte, that byte, its length
    // and its first byte, side by side so a walk touches one entry a step.
    struct Entry {
        uint16_t prefix;
        uint16_t length;
        uint8_t suffix;
        uint8_t first;
    };

    template <bool write>
    bool decode(ByteSource& input, uint8_t* out, std::size_t count);
    bool next_code(ByteSource& input, uint16_t& code);
    bool take(uint16_t code);
    void add_entry(uint16_t prefix, uint8_t suffix);
    void write_string(uint16_t code, uint8_t* out) const;

    std::array<Entry, table_size> table_{};
    std::array<uint8_t, table_size> string_{};  // the string of the code that ran past a piece
    uint32_t string_at_ = 0;
    uint32_t string_end_ = 0;
    uint32_t next_entry_ = 0;
    uint32_t width_ = 9;
    uint16_t previous_ = no_code;
    uint64_t bits_ = 0;
    uint32_t bit_count_ = 0;
    std::span<const uint8_t> block_;  // bytes taken from the input, not yet read
    std::size_t block_at_ = 0;
    bool ended_ = false;
};

}  // namespace engine
