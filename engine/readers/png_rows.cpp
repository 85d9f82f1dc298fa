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
    height_ = facts.height;
    stored_bytes_ = static_cast<uint32_t>(stored_row_bytes(facts));
    pixel_bytes_ = std::max(1u, static_cast<unsigned>(channels * bit_depth_) / 8);
    samples_ = facts.width * static_cast<uint32_t>(channels);
    row_bytes = samples_;  // one byte a sample once unpacked or scaled
    const auto buffer_bytes = static_cast<uint32_t>(row_buffer_bytes(stored_bytes_));
    for (BlockBuffer* buffer : {&current_, &prior_, &ahead_}) {
        *buffer = block_buffer(buffer_bytes);
        if (!*buffer) return false;
        // Above the first row lie zeros; the slack is read, never used.
        std::memset(buffer->get(), 0, buffer_bytes);
    }
    if (bit_depth_ != 8) {
        unpacked_ = block_buffer(row_bytes);
        if (!unpacked_) return false;
    }
    return data_.open(file);
}

bool PngRows::fetch(uint8_t* row) {
    if (!data_.read(row, stored_bytes_ + 1)) return false;
    if (row[0] > static_cast<uint8_t>(PngFilter::paeth)) {
        // libpng's answer to a filter type above 4: the picture is broken.
        data_.close();
        return false;
    }
    return ++rows_fetched_ < height_ || data_.finish();
}

bool PngRows::next(bool delivered) {
    if (rows_decoded_ == height_ || ahead_state_ == Ahead::failed) return false;
    bool unfiltered = false;
    if (ahead_state_ != Ahead::none) {
        std::swap(current_, ahead_);
        unfiltered = ahead_state_ == Ahead::unfiltered;
        ahead_state_ = Ahead::none;
    } else if (!fetch(current_.get())) {
        return false;
    }
    uint8_t* row = current_.get();
    constexpr auto paeth = static_cast<uint8_t>(PngFilter::paeth);
    if (!unfiltered && row[0] == paeth && rows_fetched_ < height_ && png_paeth_pairs(pixel_bytes_)) {
        if (!fetch(ahead_.get())) {
            ahead_state_ = Ahead::failed;
        } else if (ahead_[0] == paeth) {
            png_unfilter_paeth_pair(row + 1, ahead_.get() + 1, prior_.get() + 1, stored_bytes_, pixel_bytes_);
            ahead_state_ = Ahead::unfiltered;
            unfiltered = true;
        } else {
            ahead_state_ = Ahead::filtered;
        }
    }
    if (!unfiltered) png_unfilter_row(row[0], row + 1, prior_.get() + 1, stored_bytes_, pixel_bytes_);
    std::swap(prior_, current_);
    ++rows_decoded_;
    if (!delivered) return true;
    row = prior_.get() + 1;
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
    current_.reset();
    prior_.reset();
    ahead_.reset();
    unpacked_.reset();
    ahead_state_ = Ahead::none;
    delivered_ = nullptr;
    height_ = rows_fetched_ = rows_decoded_ = 0;
}

}  // namespace engine
