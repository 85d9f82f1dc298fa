#pragma once
// TIFF Deflate (compressions 8 and 32946): a zlib stream per strip, inflated
// a piece at a time. zlib's state and window come from the engine's blocks,
// so a job that cannot have them is refused like any other buffer.
#include <cstdint>
#include <span>

#include <zlib.h>

#include "engine/readers/byte_source.h"

namespace engine {

class TiffDeflate {
public:
    TiffDeflate() = default;
    TiffDeflate(const TiffDeflate&) = delete;
    TiffDeflate& operator=(const TiffDeflate&) = delete;
    ~TiffDeflate();

    // A new strip; false when zlib's memory cannot be had.
    bool reset();
    // Fills `out` with the strip's next bytes; false when the stream is
    // broken or ends first (the rest of `out` is then 0).
    bool read(ByteSource& input, std::span<uint8_t> out);

private:
    void end();

    z_stream stream_{};
    bool open_ = false;
    bool ended_ = false;
};

}  // namespace engine
