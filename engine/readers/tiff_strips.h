#pragma once
// The compressed bytes of one TIFF strip, read through one block and passed
// through the bit-order table, and the PackBits rows decoded from them.
#include <array>
#include <cstdint>
#include <span>

#include "engine/base/blocks.h"
#include "engine/readers/ccitt.h"

namespace engine {

// Bit order of compressed bytes: as stored, or each byte's bits reversed.
using BitOrderTable = std::array<uint8_t, 256>;
const BitOrderTable& identity_bit_order();
const BitOrderTable& reversed_bit_order();

class StripInput final : public ccitt::ByteFeed {
public:
    // Obtains the block of `block_size` bytes; false when it cannot be had.
    bool attach(uint16_t handle, uint32_t block_size, const BitOrderTable& order);
    void release();

    // The file is positioned at a strip of `length` bytes (unlimited when
    // `limited` is false).
    void begin_strip(uint32_t length, bool limited);

    // The next block of the strip, translated; empty once the strip is used up.
    std::span<const uint8_t> next_block() override;
    // The next byte of the strip, -1 once it is used up.
    int next_byte() {
        if (at_ == pending_.size()) {
            pending_ = next_block();
            at_ = 0;
            if (pending_.empty()) return -1;
        }
        return pending_[at_++];
    }

private:
    BlockBuffer block_;
    uint32_t block_size_ = 0;
    uint16_t handle_ = 0;
    const BitOrderTable* order_ = nullptr;
    uint32_t left_ = 0;
    bool limited_ = true;
    std::span<const uint8_t> pending_;
    std::size_t at_ = 0;
};

// One PackBits row: fills `row` completely; false when the strip ends first
// (the rest of the row is then 0). Literal bytes beyond the row are taken
// and dropped so the next row starts where the coder meant it to.
bool unpack_packbits_row(StripInput& input, std::span<uint8_t> row);

}  // namespace engine
