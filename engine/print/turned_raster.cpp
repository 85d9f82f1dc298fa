/*
 * Stores a landscape page as one byte a dot and reads it back by columns, which makes the quarter
 * turn. allocate must succeed first; rows are then filled through row() and fetched with
 * sheet_row().
 */
#include "engine/print/turned_raster.h"

#include <algorithm>

namespace engine {
namespace {

// White paper: no ink on any plane.
constexpr uint8_t white_dot = 0xFF;

}  // namespace

PixelRect turned_onto_sheet(const PixelRect& landscape, int32_t page_width) {
    // Landscape dot (x, y) lands on sheet dot (y, page_width - 1 - x).
    PixelRect sheet;
    sheet.left = landscape.top;
    sheet.right = landscape.bottom;
    // The horizontal axis is reversed, so the right edge gives the top: on a page 1000 wide, left
    // 100 and right 299 become top 700 and bottom 899.
    sheet.top = static_cast<int16_t>(page_width - 1 - landscape.right);
    sheet.bottom = static_cast<int16_t>(page_width - 1 - landscape.left);
    sheet.compute_size();
    return sheet;
}

bool TurnedRaster::allocate(int16_t rows, int16_t cols) {
    blocks_.clear();
    rows_ = std::max<int32_t>(rows, 0);
    cols_ = std::max<int32_t>(cols, 1);
    // Blocks hold whole rows, so row() can return one contiguous span. The minimum of one column
    // keeps this division valid.
    rows_per_block_ = std::max<int32_t>(static_cast<int32_t>(largest_block) / cols_, 1);
    for (int32_t first = 0; first < rows_; first += rows_per_block_) {
        const int32_t count = std::min(rows_per_block_, rows_ - first);
        BlockBuffer block = block_buffer(static_cast<uint32_t>(count * cols_));
        if (!block) {
            blocks_.clear();
            return false;
        }
        std::fill_n(block.get(), count * cols_, white_dot);
        blocks_.push_back(std::move(block));
    }
    return true;
}

std::span<uint8_t> TurnedRaster::row(int32_t r) {
    if (r < 0 || r >= rows_) return {};
    uint8_t* block = blocks_[static_cast<std::size_t>(r / rows_per_block_)].get();
    return {block + static_cast<std::size_t>((r % rows_per_block_) * cols_), static_cast<std::size_t>(cols_)};
}

void TurnedRaster::sheet_row(int32_t j, int32_t first, std::span<uint8_t> out) const {
    // Sheet row j is the landscape column cols - 1 - j, read down the page's rows.
    const int32_t column = cols_ - 1 - j;
    // Outside the page out is left untouched, as are its dots past the last row.
    if (column < 0 || column >= cols_) return;
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(out.size()), rows_ - first);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t r = first + i;
        const uint8_t* block = blocks_[static_cast<std::size_t>(r / rows_per_block_)].get();
        // With 4 columns, sheet row 0 reads column 3 of each landscape row.
        out[static_cast<std::size_t>(i)] = block[(r % rows_per_block_) * cols_ + column];
    }
}

}  // namespace engine
