#pragma once
// A piece of conventional memory for the buffers that BIOS calls read or fill
// at ES:DX or ES:DI; given back when the owner goes.
#include <cstddef>
#include <cstdint>

namespace engine::hw {

class ConventionalBuffer {
public:
    // `size` bytes; `ok()` is false when DOS has no memory left.
    explicit ConventionalBuffer(std::size_t size);
    ~ConventionalBuffer();
    ConventionalBuffer(const ConventionalBuffer&) = delete;
    ConventionalBuffer& operator=(const ConventionalBuffer&) = delete;

    bool ok() const { return segment_ != 0; }
    uint16_t segment() const { return segment_; }
    std::size_t size() const { return size_; }
    // Copies in and out, cut to the buffer's size.
    void write(const uint8_t* data, std::size_t count);
    void read(uint8_t* out, std::size_t count) const;
    uint8_t byte(std::size_t offset) const;
    uint16_t word(std::size_t offset) const;

private:
    uint16_t segment_ = 0;
    std::size_t size_ = 0;
};

}  // namespace engine::hw
