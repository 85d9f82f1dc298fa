/*
 * Expands run-length codes into rows packed like uncompressed ones, one stored row for each
 * next_row call. restart must come before a picture's first row, since it clears what is carried
 * between calls: the column and empty rows a delta left, and the two end flags. Runs and literals
 * both advance x_, which stops at the width, so surplus pixels are dropped.
 */
#include "engine/readers/bmp_rle.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// The codes after a 0 count.
enum Escape : int { end_of_line = 0, end_of_bitmap = 1, delta = 2 };

}  // namespace

void BmpRunLengthRows::restart(int16_t width, bool four_bits) {
    *this = BmpRunLengthRows{};
    width_ = width;
    four_bits_ = four_bits;
}

void BmpRunLengthRows::put_run(uint8_t* row, int count, uint8_t value) {
    if (!four_bits_) {
        // x_ never passes width_, so this is not negative. In a row 10 wide, a run of 5 from
        // column 8 places 2.
        int placed = std::min(count, width_ - x_);
        std::memset(row + x_, value, static_cast<std::size_t>(placed));
        x_ += placed;
        return;
    }
    // Four-bit runs alternate the value's two pixels.
    const uint8_t pixels[2] = {static_cast<uint8_t>(value >> 4), static_cast<uint8_t>(value & 0x0F)};
    for (int i = 0; i < count && x_ < width_; ++i) put_pixel(row, pixels[i % 2]);
}

bool BmpRunLengthRows::put_literal(ByteSource& input, uint8_t* row, int count) {
    // Five 4-bit pixels take 3 bytes; the last low nibble is ignored and a fill byte follows.
    const int bytes = four_bits_ ? (count + 1) / 2 : count;
    for (int i = 0; i < bytes; ++i) {
        std::optional<uint8_t> byte = input.read<uint8_t>();
        if (!byte) return false;
        if (!four_bits_) {
            put_pixel(row, *byte);
            continue;
        }
        put_pixel(row, static_cast<uint8_t>(*byte >> 4));
        if (2 * i + 1 < count) put_pixel(row, static_cast<uint8_t>(*byte & 0x0F));
    }
    // Literal runs keep the data on 16-bit boundaries.
    if (bytes % 2 == 1 && !input.skip(1)) return false;
    return true;
}

bool BmpRunLengthRows::next_row(ByteSource& input, uint8_t* row, uint32_t row_length) {
    // Clearing is required, not just tidy: put_pixel ORs 4-bit values into the row, and skipped
    // pixels must read 0.
    std::memset(row, 0, row_length);
    if (bitmap_ended_) return true;
    if (data_ended_) return false;
    if (empty_rows_ > 0) {
        --empty_rows_;
        return true;
    }
    x_ = next_x_;
    next_x_ = 0;
    bool began = false;
    for (;;) {
        std::optional<uint8_t> count = input.read<uint8_t>();
        std::optional<uint8_t> code = count ? input.read<uint8_t>() : std::nullopt;
        if (!code) {
            data_ended_ = true;
            // False only if not even one full code was read for this row.
            return began;
        }
        began = true;
        if (*count > 0) {
            put_run(row, *count, *code);
            continue;
        }
        switch (*code) {
            case end_of_line: return true;
            case end_of_bitmap: bitmap_ended_ = true; return true;
            case delta: {
                std::optional<uint8_t> right = input.read<uint8_t>();
                std::optional<uint8_t> down = right ? input.read<uint8_t>() : std::nullopt;
                if (!down) {
                    data_ended_ = true;
                    return true;
                }
                move_right(*right);
                if (*down == 0) continue;
                // With down = 3 this row ends here, two empty rows follow, and the third starts at
                // the column kept in next_x_.
                empty_rows_ = *down - 1;
                next_x_ = x_;
                return true;
            }
            default:
                if (!put_literal(input, row, *code)) {
                    data_ended_ = true;
                    return true;
                }
                break;
        }
    }
}

}  // namespace engine
