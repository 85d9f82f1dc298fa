#pragma once
// The one way the readers take bytes: from memory, or from an open file
// through a block of their own, so that a byte costs no file call. Every read
// is checked against the data, and the end of the data has one answer:
// nothing (an empty optional, an empty span, false for a count of bytes).
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include "engine/base/blocks.h"

namespace engine {

// Every byte of a block passes through this table (a bit order, say).
using ByteTable = std::array<uint8_t, 256>;

class ByteSource {
public:
    // No data: every read answers nothing.
    ByteSource() = default;
    // The bytes in memory (which must outlive the source).
    explicit ByteSource(std::span<const uint8_t> bytes) : data_(bytes.data()), end_(bytes.size()) {}

    // Reads the open file `handle` through a block of `block_size` bytes,
    // from where the file stands; false when the block cannot be had.
    bool attach(uint16_t handle, uint32_t block_size, const ByteTable* table = nullptr);
    void release() { *this = ByteSource{}; }

    // A file source whose file was positioned by its owner: reads go on from
    // there, at most `limit` bytes when one is given. What was buffered is
    // dropped, and a former end of the data forgotten.
    void restart(std::optional<uint32_t> limit = std::nullopt);
    // Reads from `position` of the file (as the file window counts), sought
    // before every block so that sources may share one file; at most `limit`
    // bytes when one is given.
    void restart_at(uint64_t position, std::optional<uint32_t> limit = std::nullopt);

    // A little-endian value, or nothing when the data end first.
    template <class T>
    std::optional<T> read() {
        static_assert(std::is_integral_v<T>);
        if constexpr (sizeof(T) == 1) {
            if (at_ == end_ && !refill()) return std::nullopt;
            return static_cast<T>(data_[at_++]);
        } else {
            using Unsigned = std::make_unsigned_t<T>;
            Unsigned value = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i) {
                std::optional<uint8_t> byte = read<uint8_t>();
                if (!byte) return std::nullopt;
                value = static_cast<Unsigned>(value | (static_cast<Unsigned>(*byte) << (8 * i)));
            }
            return static_cast<T>(value);
        }
    }

    // The next byte without taking it.
    std::optional<uint8_t> peek() {
        if (at_ == end_ && !refill()) return std::nullopt;
        return data_[at_];
    }

    // Fills `bytes`; false when the data end first, the rest of them then 0.
    bool read_into(std::span<uint8_t> bytes);
    // Passes over `count` bytes; false when the data end first.
    bool skip(std::size_t count);
    // The next bytes, at most `most` (at least 1) of them: those buffered,
    // else those of the next block; empty at the end of the data. They stay
    // valid until the source reads on.
    std::span<const uint8_t> next_bytes(std::size_t most = std::numeric_limits<std::size_t>::max());

private:
    bool refill();

    const uint8_t* data_ = nullptr;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    // A file source: its block, and what the next block is read from.
    BlockBuffer block_;
    uint32_t block_size_ = 0;
    uint16_t handle_ = 0;
    const ByteTable* table_ = nullptr;
    std::optional<uint64_t> position_;  // sought before each block
    std::optional<uint32_t> left_;      // bytes the limit still allows
    bool ended_ = false;
};

}  // namespace engine
