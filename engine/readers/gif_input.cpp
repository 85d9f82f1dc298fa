/*
 * Serves a file's bytes from buffer_, whose unread part runs from position_ to filled_. The
 * reading methods call refill only once the two are equal, and a call that fails may already have
 * consumed bytes.
 */
#include "engine/readers/gif_input.h"

#include <algorithm>
#include <cstring>

#include "engine/base/dos_files.h"

namespace engine {

void GifInput::attach(uint16_t handle) {
    handle_ = handle;
    // Dropping the buffered bytes makes the next read fetch from the new handle.
    position_ = filled_ = 0;
}

bool GifInput::refill() {
    position_ = 0;
    // A zero handle reads as an empty file; a short count becomes the valid length.
    filled_ = handle_ ? file_read(buffer_.data(), 1, buffer_.size(), handle_) : 0;
    return filled_ != 0;
}

bool GifInput::read(uint16_t& value) {
    uint8_t low = 0, high = 0;
    if (!read(low) || !read(high)) return false;
    value = static_cast<uint16_t>(low | high << 8);
    return true;
}

bool GifInput::read(std::span<uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (position_ == filled_ && !refill()) return false;
        std::size_t count = std::min(bytes.size() - done, filled_ - position_);
        std::memcpy(bytes.data() + done, buffer_.data() + position_, count);
        position_ += count;
        done += count;
    }
    return true;
}

bool GifInput::skip(std::size_t count) {
    while (count > 0) {
        if (position_ == filled_ && !refill()) return false;
        std::size_t step = std::min(count, filled_ - position_);
        position_ += step;
        count -= step;
    }
    return true;
}

bool GifInput::peek(uint8_t& byte) {
    if (position_ == filled_ && !refill()) return false;
    byte = buffer_[position_];
    return true;
}

}  // namespace engine
