/*
 * Hands out bytes from memory, or from a file through a block that refill loads when the last one
 * is used up. attach gets the block, and restart or restart_at then sets the start and an optional
 * limit. The reading methods share one position, at_, within the current data.
 */
#include "engine/readers/byte_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/base/dos_files.h"

namespace engine {

bool ByteSource::attach(uint16_t handle, uint32_t block_size, const ByteTable* table) {
    release();
    block_ = block_buffer(block_size);
    if (!block_) return false;
    block_size_ = block_size;
    handle_ = handle;
    table_ = table;
    return true;
}

// Without a position, reading goes on from wherever the file stands.
void ByteSource::restart(std::optional<uint32_t> limit) {
    data_ = block_.get();
    at_ = end_ = 0;
    position_.reset();
    left_ = limit;
    ended_ = false;
}

void ByteSource::restart_at(uint64_t position, std::optional<uint32_t> limit) {
    restart(limit);
    position_ = position;
}

bool ByteSource::refill() {
    if (ended_ || !block_ || (left_ && *left_ == 0)) return false;
    // With a position, each refill seeks first, so other reads on the same handle do no harm.
    // Positions past 2147483647 count as the end.
    const bool placed = !position_ || (*position_ <= uint64_t{std::numeric_limits<int32_t>::max()} &&
                                       file_seek(handle_, static_cast<int32_t>(*position_), SeekOrigin::from_start));
    const uint32_t wanted = left_ ? std::min(block_size_, *left_) : block_size_;
    const std::size_t got = placed ? file_read(block_.get(), 1, wanted, handle_) : 0;
    if (got == 0) {
        // Stays set until the next restart, so a failed read is not tried again.
        ended_ = true;
        return false;
    }
    if (table_)
        for (std::size_t i = 0; i < got; ++i) block_[i] = (*table_)[block_[i]];
    if (position_) *position_ += got;
    if (left_) *left_ -= static_cast<uint32_t>(got);
    data_ = block_.get();
    at_ = 0;
    end_ = got;
    return true;
}

// On a short read the missing bytes are zeroed and those before them are still consumed.
bool ByteSource::read_into(std::span<uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (at_ == end_ && !refill()) {
            std::memset(bytes.data() + done, 0, bytes.size() - done);
            return false;
        }
        const std::size_t count = std::min(bytes.size() - done, end_ - at_);
        std::memcpy(bytes.data() + done, data_ + at_, count);
        at_ += count;
        done += count;
    }
    return true;
}

bool ByteSource::skip(std::size_t count) {
    while (count > 0) {
        if (at_ == end_ && !refill()) return false;
        const std::size_t step = std::min(count, end_ - at_);
        at_ += step;
        count -= step;
    }
    return true;
}

// May give fewer bytes than asked at a block's end. The span points into the block, so the next
// refill overwrites it.
std::span<const uint8_t> ByteSource::next_bytes(std::size_t most) {
    if (at_ == end_ && !refill()) return {};
    const std::span<const uint8_t> bytes(data_ + at_, std::min(most, end_ - at_));
    at_ += bytes.size();
    return bytes;
}

}  // namespace engine
