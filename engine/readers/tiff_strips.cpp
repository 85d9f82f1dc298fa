#include "engine/readers/tiff_strips.h"

#include <algorithm>
#include <cstring>

#include "engine/base/dos_files.h"

namespace engine {
namespace {

constexpr BitOrderTable make_identity() {
    BitOrderTable table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    return table;
}

constexpr BitOrderTable make_reversed() {
    BitOrderTable table{};
    for (int i = 0; i < 256; ++i) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1 << bit)) reversed |= 0x80 >> bit;
        table[i] = static_cast<uint8_t>(reversed);
    }
    return table;
}

constexpr BitOrderTable identity_table = make_identity();
constexpr BitOrderTable reversed_table = make_reversed();

}  // namespace

const BitOrderTable& identity_bit_order() { return identity_table; }
const BitOrderTable& reversed_bit_order() { return reversed_table; }

bool StripInput::attach(uint16_t handle, uint32_t block_size, const BitOrderTable& order) {
    block_ = block_buffer(block_size);
    block_size_ = block_ ? block_size : 0;
    handle_ = handle;
    order_ = &order;
    begin_strip(0, true);
    return static_cast<bool>(block_);
}

void StripInput::release() { *this = StripInput{}; }

void StripInput::begin_strip(uint32_t length, bool limited) {
    left_ = length;
    limited_ = limited;
    pending_ = {};
    at_ = 0;
}

std::span<const uint8_t> StripInput::next_block() {
    if (!block_ || (limited_ && left_ == 0)) return {};
    const uint32_t wanted = limited_ ? std::min(block_size_, left_) : block_size_;
    const std::size_t got = file_read(block_.get(), 1, wanted, handle_);
    if (got == 0) {
        left_ = 0;
        limited_ = true;
        return {};
    }
    if (limited_) left_ -= static_cast<uint32_t>(got);
    if (order_ != &identity_table)
        for (std::size_t i = 0; i < got; ++i) block_[i] = (*order_)[block_[i]];
    return std::span<const uint8_t>(block_.get(), got);
}

bool unpack_packbits_row(StripInput& input, std::span<uint8_t> row) {
    std::size_t filled = 0;
    bool complete = true;
    while (filled < row.size()) {
        const int header = input.next_byte();
        if (header < 0) {
            complete = false;
            break;
        }
        const int n = static_cast<int8_t>(header);
        if (n >= 0) {
            for (int i = 0; i <= n; ++i) {
                const int byte = input.next_byte();
                if (byte < 0) {
                    complete = false;
                    break;
                }
                if (filled < row.size()) row[filled++] = static_cast<uint8_t>(byte);
            }
            if (!complete) break;
        } else if (n != -128) {
            const int byte = input.next_byte();
            if (byte < 0) {
                complete = false;
                break;
            }
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(1 - n), row.size() - filled);
            std::memset(row.data() + filled, byte, count);
            filled += count;
        }
    }
    std::memset(row.data() + filled, 0, row.size() - filled);
    return complete;
}

}  // namespace engine
