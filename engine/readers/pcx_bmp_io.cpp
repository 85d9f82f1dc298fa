/*
 * Feeds a file to its callers through one block, refilled when the buffered bytes run out, and
 * unpacks rows of 1- or 2-bit pixels.
 */
#include "engine/readers/pcx_bmp_io.h"

namespace engine {

bool BufferedInput::attach(uint16_t handle, uint32_t size) {
    data_ = block_buffer(size);
    // A failed allocation leaves size 0, and refill() then refuses without touching the file.
    size_ = data_ ? size : 0;
    handle_ = handle;
    drop_buffered();
    return static_cast<bool>(data_);
}

void BufferedInput::release() {
    data_.reset();
    size_ = 0;
    handle_ = 0;
    drop_buffered();
}

bool BufferedInput::refill() {
    if (!data_ || handle_ == 0) return false;
    at_ = 0;
    end_ = static_cast<uint32_t>(file_read(data_.get(), 1, size_, handle_));
    // At the end both positions are 0, so next() finds the buffer empty and returns -1.
    return end_ > 0;
}

void unpack_pixels(const uint8_t* packed, int32_t width, int bits, uint8_t* pixels) {
    const int per_byte = 8 / bits;
    const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
    int32_t x = 0;
    for (int32_t whole = width / per_byte; whole > 0; --whole) {
        uint8_t byte = *packed++;
        for (int shift = 8 - bits; shift >= 0; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
    // Reads another byte only when pixels remain.
    if (x < width) {
        uint8_t byte = *packed;
        for (int shift = 8 - bits; x < width; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
}

}  // namespace engine
