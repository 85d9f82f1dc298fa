#pragma once
// The GIF code stream turned into pixels a row at a time. The codes come
// least significant bit first from the image data's sub-blocks; a string that
// runs past the end of a row is kept and begins the next row. Once the data
// ends (an end code, the empty sub-block, or the end of the file) every
// further pixel is 0, so rows are always completed the same way.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/readers/byte_source.h"

namespace engine {

class GifLzwDecoder {
public:
    static constexpr uint8_t smallest_code_size = 2;
    static constexpr uint8_t largest_code_size = 9;
    static bool accepts_code_size(uint8_t code_size) {
        return code_size >= smallest_code_size && code_size <= largest_code_size;
    }

    // Prepares for a stream of `code_size` (one that accepts_code_size allows).
    void begin(uint8_t code_size);
    // Writes exactly `width` pixels; false when the data ended before the
    // row was complete (its rest is 0).
    bool fill_row(ByteSource& in, uint8_t* row, std::size_t width) { return advance<true>(in, row, width); }
    // Passes over a row of `width` pixels as fill_row would, writing none of
    // them: the codes are taken and the table kept.
    bool skip_row(ByteSource& in, std::size_t width) { return advance<false>(in, nullptr, width); }
    // No pixel of the picture is left: the rest is all 0.
    bool exhausted() const { return data_ended_ && pending_count_ == 0; }

private:
    static constexpr std::size_t table_size = 4096;
    static constexpr uint8_t widest_code = 12;

    void reset_table();
    bool next_code(ByteSource& in, uint16_t& code);
    bool next_chunk(ByteSource& in);
    template <bool write>
    bool advance(ByteSource& in, uint8_t* row, std::size_t width);
    template <bool write>
    std::size_t decode(ByteSource& in, uint8_t* out, std::size_t room);
    std::size_t first_string(uint16_t code, uint8_t* out);
    void write_string(uint16_t code, uint8_t* out) const;
    void add_entry(uint16_t previous, uint8_t pixel);

    // The code table. A string is kept as its last 1 to 8 pixels (its tail,
    // as many as make the rest a multiple of 8) and the code of the string
    // before them, whose tail is full: strings are written 8 pixels a step.
    static constexpr uint8_t chunk_size = 8;
    using Chunk = std::array<uint8_t, chunk_size>;
    static std::size_t tail_length(std::size_t length) { return (length - 1) % chunk_size + 1; }
    std::array<Chunk, table_size> tail_{};
    std::array<uint16_t, table_size> rest_{};
    std::array<uint8_t, table_size> first_{};
    std::array<uint16_t, table_size> length_{};
    // A string that did not fit into its row, handed out from `pending_at_`.
    std::array<uint8_t, table_size> pending_{};
    std::size_t pending_at_ = 0;
    std::size_t pending_count_ = 0;

    uint16_t clear_code_ = 0;
    uint16_t end_code_ = 0;
    uint16_t next_free_ = 0;
    uint16_t slot_limit_ = 0;
    uint8_t code_size_ = 0;
    uint8_t code_width_ = 0;
    bool has_previous_ = false;  // false at the start and after a clear code
    uint16_t previous_ = 0;

    uint32_t bits_ = 0;
    uint8_t bit_count_ = 0;
    uint8_t block_left_ = 0;  // bytes of the sub-block not yet taken from the input
    std::span<const uint8_t> chunk_;  // bytes taken, not yet read
    std::size_t chunk_at_ = 0;
    bool data_ended_ = false;
};

}  // namespace engine
