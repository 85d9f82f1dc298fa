#pragma once
// The rows of a plain (not interlaced) PNG picture decoded by the engine:
// inflated, unfiltered, and brought to the form libpng's transformations
// give them (a byte a palette index or grey level of fewer bits, 16-bit
// samples scaled to 8), byte for byte as libpng delivers them. Pictures
// whose transparency libpng turns into alpha, and interlaced ones, stay
// with libpng.
#include <cstdint>

#include "engine/base/blocks.h"
#include "engine/readers/png_library.h"
#include "engine/readers/png_picture_data.h"

namespace engine {

class PngRows {
public:
    // True when these rows can be had for the picture the facts describe.
    static bool suits(const PngFacts& facts);
    // From `file` where libpng's reading of the header chunks left it;
    // `row_bytes` is the delivered row's size.
    bool start(uint16_t file, const PngFacts& facts, uint32_t& row_bytes);
    // Decodes the next row; when `delivered` the row is made ready for
    // `row()`, else it is only unfiltered (the next row's filter needs it).
    bool next(bool delivered);
    // The last row `next` delivered.
    const uint8_t* row() const { return delivered_; }
    void stop();

private:
    // The next row's data into `row` (filter byte first), its filter type
    // checked and, for the last row, the data's end read.
    bool fetch(uint8_t* row);

    // A row read before it is asked for, so that two Paeth rows are undone
    // together; it answers when it is asked for.
    enum class Ahead { none, filtered, unfiltered, failed };

    PngPictureData data_;
    BlockBuffer current_;   // the row being decoded: its filter byte, then its bytes
    BlockBuffer prior_;     // the row above, unfiltered, behind a spare byte
    BlockBuffer ahead_;     // the row after, when `ahead_state_` says so
    BlockBuffer unpacked_;  // the delivered row, when it differs from the stored one
    Ahead ahead_state_ = Ahead::none;
    const uint8_t* delivered_ = nullptr;
    uint32_t stored_bytes_ = 0;  // bytes of a row as stored, without its filter byte
    uint32_t height_ = 0;
    uint32_t rows_fetched_ = 0;
    uint32_t rows_decoded_ = 0;
    unsigned pixel_bytes_ = 1;   // the filters' step, at least a byte
    int bit_depth_ = 8;
    uint32_t samples_ = 0;       // samples of a row
};

}  // namespace engine
