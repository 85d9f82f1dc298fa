/*
 * Holds a picture in blocks reached through a list of pointers. allocate sizes and obtains them,
 * row turns a row number into an address, and release gives everything back. row divides by
 * rows_per_block_, so it needs a successful allocate first.
 */
#include "engine/readers/gif_row_store.h"

#include <new>

namespace engine {

uint8_t** GifRowStore::blocks() const { return std::launder(reinterpret_cast<uint8_t**>(list_.get())); }

bool GifRowStore::allocate(uint16_t width, uint16_t height) {
    release();
    if (width == 0 || width > largest_block) return false;
    uint32_t rows_per_block = largest_block / width;
    // Rounded up for a partly filled last block: 250 rows at 100 a block need 3.
    uint32_t block_count = (height + rows_per_block - 1) / rows_per_block;
    if (block_count > largest_block / sizeof(uint8_t*)) return false;

    list_ = block_buffer(static_cast<uint32_t>(block_count * sizeof(uint8_t*)));
    if (!list_) return false;
    // Null slots let release run after a failure halfway, freeing just the blocks obtained.
    for (uint32_t i = 0; i < block_count; ++i) new (list_.get() + i * sizeof(uint8_t*)) uint8_t*(nullptr);
    block_count_ = static_cast<uint16_t>(block_count);
    rows_per_block_ = static_cast<uint16_t>(rows_per_block);
    width_ = width;

    uint32_t rows_left = height;
    for (uint32_t i = 0; i < block_count; ++i) {
        uint32_t rows = rows_left < rows_per_block ? rows_left : rows_per_block;
        blocks()[i] = block_get(rows * width);
        if (!blocks()[i]) {
            release();
            return false;
        }
        rows_left -= rows;
    }
    return true;
}

void GifRowStore::release() {
    if (list_) {
        // The blocks go before the list, which holds the pointers to them.
        for (uint16_t i = 0; i < block_count_; ++i)
            if (blocks()[i]) block_release(blocks()[i]);
    }
    list_.reset();
    block_count_ = rows_per_block_ = width_ = 0;
}

uint8_t* GifRowStore::row(uint16_t row) const {
    return blocks()[row / rows_per_block_] + static_cast<std::size_t>(row % rows_per_block_) * width_;
}

}  // namespace engine
