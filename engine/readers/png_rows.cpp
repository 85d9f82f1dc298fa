#include "engine/readers/png_rows.h"

#include <cstring>
#include <utility>

#include "engine/readers/png_unfilter.h"

namespace engine {
namespace {

int channels_of(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // grey, palette
    }
}

uint64_t stored_row_bytes(const PngFacts& facts) {
    return (uint64_t{facts.width} * static_cast<uint64_t>(channels_of(facts.colour_type)) *
                static_cast<uint64_t>(facts.bit_depth) + 7) / 8;
}

// Row buffers: a byte before the row (its filter byte) and the unfilter's
// slack after it.
uint64_t row_buffer_bytes(uint64_t stored) { return stored + 1 + png_unfilter_slack; }

// libpng's 16 to 8 bit scaling (the nearest of 255 levels).
uint8_t scaled_sample(const uint8_t* sample) {
    int32_t value = sample[0];
    value += ((static_cast<int32_t>(sample[1]) - value + 128) * 65535) >> 24;
    return static_cast<uint8_t>(value);
}

// Samples of fewer bits, first pixel in the high bits, a byte each.
void unpack(const uint8_t* stored, uint8_t* out, uint32_t count, int bit_depth) {
    const unsigned per_byte = 8u / static_cast<unsigned>(bit_depth);
    const unsigned mask = (1u << bit_depth) - 1;
    for (uint32_t x = 0; x < count; ++x) {
        const unsigned shift = 8u - static_cast<unsigned>(bit_depth) * (x % per_byte + 1);
        out[x] = static_cast<uint8_t>((stored[x / per_byte] >> shift) & mask);
    }
}

}  // namespace

bool PngRows::suits(const PngFacts& facts) {
    // libpng adds an alpha channel for a grey or RGB picture's transparent
    // colour (tRNS): that transformation stays with it, as do interlaced
    // pictures, whose passes libpng combines.
    if (facts.interlaced) return false;
    if (facts.has_transparency && facts.colour_type != PNG_COLOR_TYPE_PALETTE) return false;
    return row_buffer_bytes(stored_row_bytes(facts)) <= largest_block;
}

bool PngRows::start(uint16_t file, const PngFacts& facts, uint32_t& row_bytes) {
    stop();
    const int channels = channels_of(facts.colour_type);
    bit_depth_ = facts.bit_depth;
    width_ = facts.width;
    rows_left_ = facts.height;
    stored_bytes_ = static_cast<uint32_t>(stored_row_bytes(facts));
    pixel_bytes_ = std::max(1u, static_cast<unsigned>(channels * bit_depth_) / 8);
    samples_ = width_ * static_cast<uint32_t>(channels);
    row_bytes = samples_;  // one byte a sample once unpacked or scaled
    const auto buffer_bytes = static_cast<uint32_t>(row_buffer_bytes(stored_bytes_));
    filtered_ = block_buffer(buffer_bytes);
    prior_ = block_buffer(buffer_bytes);
    if (!filtered_ || !prior_) return false;
    // Above the first row lie zeros; the slack is read, never used.
    std::memset(filtered_.get(), 0, buffer_bytes);
    std::memset(prior_.get(), 0, buffer_bytes);
    if (bit_depth_ != 8) {
        unpacked_ = block_buffer(row_bytes);
        if (!unpacked_) return false;
    }
    return data_.open(file);
}

bool PngRows::next(bool delivered) {
    if (rows_left_ == 0) return false;
    uint8_t* filtered = filtered_.get();
    if (!data_.read(filtered, stored_bytes_ + 1)) return false;
    if (!png_unfilter_row(filtered[0], filtered + 1, prior_.get() + 1, stored_bytes_, pixel_bytes_)) {
        // libpng's answer to a filter type above 4: the picture is broken.
        data_.close();
        return false;
    }
    std::swap(filtered_, prior_);
    if (--rows_left_ == 0 && !data_.finish()) return false;
    if (!delivered) return true;
    const uint8_t* row = prior_.get() + 1;
    if (bit_depth_ == 8) {
        delivered_ = row;
    } else if (bit_depth_ == 16) {
        for (uint32_t i = 0; i < samples_; ++i) unpacked_[i] = scaled_sample(row + 2 * std::size_t{i});
        delivered_ = unpacked_.get();
    } else {
        unpack(row, unpacked_.get(), samples_, bit_depth_);
        delivered_ = unpacked_.get();
    }
    return true;
}

void PngRows::stop() {
    data_.close();
    filtered_.reset();
    prior_.reset();
    unpacked_.reset();
    delivered_ = nullptr;
    rows_left_ = 0;
}

}  // namespace engine
