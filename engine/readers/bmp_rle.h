#pragma once
// Run-length coded BMP rows (compression 1 for 8 bits, 2 for 4 bits),
// decoded forward one stored row at a time into the layout an uncompressed
// row has. Pixels the codes skip (end of line, delta, end of bitmap) are 0;
// runs past the row's width are cut there.
#include <cstdint>

#include "engine/readers/byte_source.h"

namespace engine {

class BmpRunLengthRows {
public:
    void restart(int16_t width, bool four_bits);
    // Decodes the next stored row into `row` (`row_length` bytes). False when
    // the data ended before the row began; a row cut short is completed.
    bool next_row(ByteSource& input, uint8_t* row, uint32_t row_length);

private:
    void put_run(uint8_t* row, int count, uint8_t value);
    bool put_literal(ByteSource& input, uint8_t* row, int count);
    void put_pixel(uint8_t* row, uint8_t value) {
        if (x_ >= width_) return;
        if (!four_bits_)
            row[x_] = value;
        else
            row[x_ / 2] |= (x_ % 2 == 0) ? static_cast<uint8_t>(value << 4) : value;
        ++x_;
    }
    void move_right(int count) { x_ = (count >= width_ - x_) ? width_ : x_ + count; }

    int32_t width_ = 0;
    bool four_bits_ = false;
    int32_t x_ = 0;
    int32_t next_x_ = 0;      // where a delta left the next row
    int32_t empty_rows_ = 0;  // rows a delta passed over
    bool bitmap_ended_ = false;
    bool data_ended_ = false;
};

}  // namespace engine
