#pragma once
// What the PCX, DCX and BMP readers share: little-endian values from a header
// held in memory, a buffered byte stream from a file, and unpacking rows of 1
// or 2 bits into a byte per pixel.
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"

namespace engine {

// Little-endian values from bytes in memory; a read past the end gives nothing.
class ByteSource {
public:
    explicit ByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    template <class T>
    std::optional<T> read() {
        static_assert(std::is_integral_v<T>);
        using Unsigned = std::make_unsigned_t<T>;
        if (bytes_.size() - at_ < sizeof(T)) return std::nullopt;
        Unsigned value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<Unsigned>(value | (static_cast<Unsigned>(bytes_[at_ + i]) << (8 * i)));
        at_ += sizeof(T);
        return static_cast<T>(value);
    }

    // The next `count` bytes, or nothing when fewer are left.
    std::optional<std::span<const uint8_t>> take(std::size_t count) {
        if (bytes_.size() - at_ < count) return std::nullopt;
        std::span<const uint8_t> part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The bytes of an open file read through one block; -1 once the file ends.
class BufferedInput {
public:
    // Obtains the block; false when it cannot be had.
    bool attach(uint16_t handle, uint32_t size);
    // Forgets what is buffered (after the file was positioned elsewhere).
    void drop_buffered() { at_ = end_ = 0; }
    void release();

    int next() {
        if (at_ == end_ && !refill()) return -1;
        return data_[at_++];
    }

private:
    bool refill();

    BlockBuffer data_;
    uint32_t size_ = 0;
    uint32_t at_ = 0;
    uint32_t end_ = 0;
    uint16_t handle_ = 0;
};

// Pixels of `bits` (1 or 2) packed most significant first, one byte each.
void unpack_pixels(const uint8_t* packed, int32_t width, int bits, uint8_t* pixels);

}  // namespace engine
