/*
 * Reverses bits through a table built at compile time, and separately expands PackBits data one
 * row per call. Each call begins at a header byte and takes runs until the row is full, so no run
 * carries over into the next row.
 */
#include "engine/readers/tiff_strips.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace engine {
namespace {

constexpr ByteTable make_reversed() {
    ByteTable table{};
    for (int i = 0; i < 256; ++i) {
        int reversed = 0;
        // Bit 0 lands in bit 7 and so on: 0x06 becomes 0x60.
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1 << bit)) reversed |= 0x80 >> bit;
        table[i] = static_cast<uint8_t>(reversed);
    }
    return table;
}

constexpr ByteTable reversed_table = make_reversed();

// A PackBits header byte of -128 stands for nothing.
constexpr int8_t packbits_no_operation = -128;

}  // namespace

const ByteTable& reversed_bit_order() { return reversed_table; }

bool unpack_packbits_row(ByteSource& input, std::span<uint8_t> row) {
    std::size_t filled = 0;
    bool complete = true;
    while (filled < row.size()) {
        const std::optional<uint8_t> header = input.read<uint8_t>();
        if (!header) {
            complete = false;
            break;
        }
        // Read as signed: 2 announces three literal bytes, while 0xFE is -2 and repeats the next
        // byte 1 + 2 = 3 times.
        const int n = static_cast<int8_t>(*header);
        if (n >= 0) {
            for (int i = 0; i <= n; ++i) {
                const std::optional<uint8_t> byte = input.read<uint8_t>();
                if (!byte) {
                    complete = false;
                    break;
                }
                if (filled < row.size()) row[filled++] = *byte;
            }
            if (!complete) break;
        } else if (n != packbits_no_operation) {
            const std::optional<uint8_t> byte = input.read<uint8_t>();
            if (!byte) {
                complete = false;
                break;
            }
            // A repeat longer than the space left is cut at the row's end.
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(1 - n), row.size() - filled);
            std::memset(row.data() + filled, *byte, count);
            filled += count;
        }
    }
    // Clears nothing when the row was filled.
    std::memset(row.data() + filled, 0, row.size() - filled);
    return complete;
}

}  // namespace engine
