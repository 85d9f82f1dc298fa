#pragma once
// The decoded bytes of TIFF strips read forward from their own place in the
// file, so that the three planes of a separately stored RGB picture can be
// read side by side: stored, LZW or Deflate strips. And the horizontal
// differencing predictor undone on a decoded row.
#include <cstdint>
#include <span>

#include "engine/base/blocks.h"
#include "engine/readers/byte_source.h"
#include "engine/readers/tiff_deflate.h"
#include "engine/readers/tiff_directory.h"
#include "engine/readers/tiff_lzw.h"

namespace engine {

class TiffStripStream {
public:
    // Obtains the input block and the decoder for `compression`; false when
    // they cannot be had.
    bool attach(const TiffFile& file, uint16_t compression, uint32_t block_size);

    // Starts the strip at `offset` of `length` bytes (unlimited when `limited`
    // is false); false when the decoder cannot start.
    bool begin_strip(uint32_t offset, uint32_t length, bool limited);
    // The strip's next decoded bytes; false when the data end first or are
    // broken (the rest of `out` is then 0).
    bool read(std::span<uint8_t> out);
    // Passes over as many decoded bytes as `scratch` holds, writing them to
    // `scratch` only where the decoder cannot pass over without writing;
    // false as read would answer.
    bool skip(std::span<uint8_t> scratch);

private:
    ByteSource input_;
    uint32_t base_ = 0;  // where the file's offsets count from
    BlockObject<TiffLzw> lzw_;
    BlockObject<TiffDeflate> deflate_;
};

// Turns differences back into samples: each sample after the first pixel's
// gets the one `samples_per_pixel` samples before it added, in 8 or 16 bits
// (the 16-bit ones in the file's byte order).
void undo_horizontal_differencing(std::span<uint8_t> row, uint32_t samples_per_pixel, uint32_t bits_per_sample,
                                  bool big_endian);

}  // namespace engine
