/*
 * Routes strip bytes through whichever decoder attach created, LZW or Deflate; with neither, they
 * come out as stored. attach comes first, then begin_strip for each strip, after which read and
 * skip advance the same position. The predictor is undone separately, on rows already decoded.
 */
#include "engine/readers/tiff_streams.h"

#include <optional>

namespace engine {

bool TiffStripStream::attach(const TiffFile& file, uint16_t compression, uint32_t block_size) {
    base_ = file.base;
    if (!input_.attach(file.handle, block_size)) return false;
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
    // Widened before adding, so an offset near 4 GiB plus a base of 128 does not wrap round to the
    // file's start.
    input_.restart_at(uint64_t{offset} + base_, limited ? std::optional<uint32_t>(length) : std::nullopt);
    // The decoder keeps a span of input bytes and pending bits from the previous strip, which must
    // not leak into this one.
    if (lzw_) lzw_->reset();
    if (deflate_) return deflate_->reset();
    return true;
}

bool TiffStripStream::read(std::span<uint8_t> out) {
    if (lzw_) return lzw_->read(input_, out);
    if (deflate_) return deflate_->read(input_, out);
    return input_.read_into(out);
}

bool TiffStripStream::skip(std::span<uint8_t> scratch) {
    if (lzw_) return lzw_->skip(input_, scratch.size());
    if (deflate_) return deflate_->read(input_, scratch);
    return input_.skip(scratch.size());
}

void undo_horizontal_differencing(std::span<uint8_t> row, uint32_t samples_per_pixel, uint32_t bits_per_sample,
                                  bool big_endian) {
    if (bits_per_sample == 8) {
        // Left to right, since each sum needs the already restored sample before it. Sums wrap:
        // 250 and a difference of 10 give 4.
        for (std::size_t i = samples_per_pixel; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - samples_per_pixel]);
        return;
    }
    if (bits_per_sample != 16) return;
    // Index of the high byte within a sample; 1 - high is the low one.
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
