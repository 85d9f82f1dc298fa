#include "engine/readers/tiff_streams.h"

#include <algorithm>
#include <cstring>

#include "engine/base/dos_files.h"

namespace engine {

bool TiffStripStream::attach(const TiffFile& file, uint16_t compression, uint32_t block_size) {
    file_ = &file;
    compression_ = compression;
    block_ = block_buffer(block_size);
    block_size_ = block_ ? block_size : 0;
    if (!block_) return false;
    if (compression == tiff_lzw) {
        lzw_ = block_new<TiffLzw>();
        return static_cast<bool>(lzw_);
    }
    if (compression == tiff_deflate || compression == tiff_old_deflate) {
        deflate_ = block_new<TiffDeflate>();
        return deflate_ && deflate_->reset();
    }
    return true;
}

bool TiffStripStream::begin_strip(uint32_t offset, uint32_t length, bool limited) {
    position_ = offset;
    left_ = length;
    limited_ = limited;
    pending_ = {};
    if (lzw_) lzw_->reset();
    if (deflate_) return deflate_->reset();
    return true;
}

std::span<const uint8_t> TiffStripStream::next_block() {
    if (!block_ || (limited_ && left_ == 0) || !file_->seek(position_)) return {};
    const uint32_t wanted = limited_ ? std::min(block_size_, left_) : block_size_;
    const std::size_t got = file_read(block_.get(), 1, wanted, file_->handle);
    if (got == 0) {
        left_ = 0;
        limited_ = true;
        return {};
    }
    position_ += got;
    if (limited_) left_ -= static_cast<uint32_t>(got);
    return std::span<const uint8_t>(block_.get(), got);
}

bool TiffStripStream::read(std::span<uint8_t> out) {
    if (lzw_) return lzw_->read(*this, out);
    if (deflate_) return deflate_->read(*this, out);
    std::size_t filled = 0;
    while (filled < out.size()) {
        if (pending_.empty()) pending_ = next_block();
        if (pending_.empty()) break;
        const std::size_t now = std::min(pending_.size(), out.size() - filled);
        std::memcpy(out.data() + filled, pending_.data(), now);
        pending_ = pending_.subspan(now);
        filled += now;
    }
    std::memset(out.data() + filled, 0, out.size() - filled);
    return filled == out.size();
}

void undo_horizontal_differencing(std::span<uint8_t> row, uint32_t samples_per_pixel, uint32_t bits_per_sample,
                                  bool big_endian) {
    if (bits_per_sample == 8) {
        for (std::size_t i = samples_per_pixel; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - samples_per_pixel]);
        return;
    }
    if (bits_per_sample != 16) return;
    const std::size_t high = big_endian ? 0 : 1;
    const std::size_t stride = std::size_t{samples_per_pixel} * 2;
    for (std::size_t i = stride; i + 1 < row.size(); i += 2) {
        const uint16_t before = static_cast<uint16_t>(row[i - stride + high] << 8 | row[i - stride + 1 - high]);
        const uint16_t here = static_cast<uint16_t>(row[i + high] << 8 | row[i + 1 - high]);
        const uint16_t sum = static_cast<uint16_t>(before + here);
        row[i + high] = static_cast<uint8_t>(sum >> 8);
        row[i + 1 - high] = static_cast<uint8_t>(sum & 0xFF);
    }
}

}  // namespace engine
