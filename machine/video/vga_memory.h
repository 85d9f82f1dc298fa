#pragma once
// The VGA's video memory: one array seen either as four planes (plane p,
// offset o at byte 4 * o + p) or, chained, as packed bytes (CPU address a at
// byte a), so that mode 13h and the packed super-VGA modes share one layout
// with the planar modes. Taken from the system on the first write; clearing
// gives it back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "machine/video/graphics_controller.h"

namespace machine::video {

class VgaMemory {
public:
    explicit VgaMemory(uint32_t size) : size_(size) {}

    uint32_t size() const { return size_; }
    uint32_t plane_size() const { return size_ / 4; }

    // CPU access to the planes at plane offset `offset`: a read loads the four
    // latches, a write goes through the graphics controller's write mode.
    // Offsets beyond the planes read FFh and take no writes.
    uint8_t read_planar(uint32_t offset, const GraphicsController& gc);
    void write_planar(uint32_t offset, uint8_t value, const GraphicsController& gc, uint8_t map_mask);

    // Packed access at a byte address.
    uint8_t read_packed(uint32_t address) const { return address < size_ && bytes_ ? bytes_.get()[address] : 0; }
    void write_packed(uint32_t address, uint8_t value);
    // Copies a run to packed memory; returns how many bytes lay inside.
    std::size_t write_packed_block(uint32_t address, const uint8_t* data, std::size_t count);

    uint8_t plane_byte(int plane, uint32_t offset) const {
        return read_packed(offset * 4 + static_cast<uint32_t>(plane));
    }
    void set_plane_byte(int plane, uint32_t offset, uint8_t value);

    // The bytes, or nullptr while nothing has been written (all zero).
    const uint8_t* data() const { return bytes_.get(); }
    const std::array<uint8_t, 4>& latches() const { return latches_; }
    void clear() { bytes_.reset(); }

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    uint8_t* bytes();

    uint32_t size_;
    std::unique_ptr<uint8_t, FreeDeleter> bytes_;
    std::array<uint8_t, 4> latches_{};
};

}  // namespace machine::video
