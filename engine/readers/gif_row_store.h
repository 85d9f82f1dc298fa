#pragma once
// A whole picture of one byte per pixel, for the one case where rows cannot be
// handed out as they are decoded (interlaced images). The rows are spread over
// as many blocks as they need, whole rows to a block; the list of those blocks
// is a block itself.
#include <cstdint>

#include "engine/base/blocks.h"

namespace engine {

class GifRowStore {
public:
    GifRowStore() = default;
    ~GifRowStore() { release(); }
    GifRowStore(const GifRowStore&) = delete;
    GifRowStore& operator=(const GifRowStore&) = delete;

    // Obtains room for `height` rows of `width` (1 to 32767) bytes; false, holding
    // nothing, when the blocks cannot be had.
    bool allocate(uint16_t width, uint16_t height);
    void release();
    // Row `row` (below the height given to allocate).
    uint8_t* row(uint16_t row) const;

private:
    uint8_t** blocks() const;

    BlockBuffer list_;
    uint16_t block_count_ = 0;
    uint16_t rows_per_block_ = 0;
    uint16_t width_ = 0;
};

}  // namespace engine
