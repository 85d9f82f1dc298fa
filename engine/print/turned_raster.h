#pragma once
// A landscape page for the colour ink jets, which know no landscape raster:
// the page's printer rows are gathered whole and sent turned a quarter, the
// page's top along the sheet's left edge, as the PostScript and LaserJet
// landscape pages lie on the sheet.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/print/print_job.h"

namespace engine {

// The landscape placement (dots on a page `page_width` dots wide) on the
// portrait sheet.
PixelRect turned_onto_sheet(const PixelRect& landscape, int32_t page_width);

class TurnedRaster {
public:
    // Room for `rows` x `cols` dots, one colour index each, all white; false
    // when memory runs out.
    bool allocate(int16_t rows, int16_t cols);
    // Landscape row `r`, cols dots; empty outside the page.
    std::span<uint8_t> row(int32_t r);
    // Row `j` of the sheet (from the sheet placement's top) from its dot
    // `first` on, into `out` (one index per dot; as many as fit).
    void sheet_row(int32_t j, int32_t first, std::span<uint8_t> out) const;

private:
    std::vector<BlockBuffer> blocks_;
    int32_t rows_ = 0, cols_ = 0, rows_per_block_ = 1;
};

}  // namespace engine
