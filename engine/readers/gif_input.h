#pragma once
// The bytes of an open GIF file, read through a buffer of our own so that the
// header fields and the code stream's sub-blocks cost no file call per byte.
// Every read fails at the end of the file instead of yielding zeros.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

class GifInput {
public:
    // Reads from `handle` (positioned by the file layer) from now on.
    void attach(uint16_t handle);

    bool read(uint8_t& byte) {
        if (position_ == filled_ && !refill()) return false;
        byte = buffer_[position_++];
        return true;
    }
    // A little-endian 16-bit field.
    bool read(uint16_t& value);
    bool read(std::span<uint8_t> bytes);
    bool skip(std::size_t count);
    // The next byte without taking it.
    bool peek(uint8_t& byte);

private:
    bool refill();

    uint16_t handle_ = 0;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::array<uint8_t, 4096> buffer_{};
};

}  // namespace engine
