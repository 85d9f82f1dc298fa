#pragma once
// The picture data of a PNG file (its IDAT chunks) read and inflated by the
// engine, once libpng has read the chunks before them. What a broken file
// answers is what libpng answers for it: the data go to zlib in pieces of a
// kilobyte from each chunk's start (so a cut file loses its last, partial
// piece, and a damaged stream is found at the same row), a chunk's CRC is
// checked when its data are used up and more are wanted, the chunk after
// must be an IDAT (its length is not held to the cap the chunks before the
// data have: libpng does not hold it either), and the last row is sound only once the
// stream's end and the last chunk's CRC have been read. A wrong Adler-32 or
// data after the stream's end cost nothing, as in libpng.
#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include "engine/base/blocks.h"

namespace engine {

class PngPictureData {
public:
    PngPictureData() = default;
    ~PngPictureData() { close(); }
    PngPictureData(const PngPictureData&) = delete;
    PngPictureData& operator=(const PngPictureData&) = delete;

    // Starts on `file`, positioned just after the first IDAT chunk's length
    // and type (where libpng's reading of the header chunks leaves it).
    bool open(uint16_t file);
    // The next `size` bytes of the inflated data into `out`.
    bool read(uint8_t* out, uint32_t size);
    // After the last row: the rest of the stream, the chunk's rest and CRC.
    bool finish();
    void close();

private:
    bool fail();
    bool next_piece();
    bool refill();
    bool chunk_crc_matches();
    bool next_chunk();
    bool finish_chunk();
    void took(const uint8_t* output, std::size_t count);
    bool check_matches() const;

    uint16_t file_ = 0;
    z_stream zlib_{};
    bool zlib_ready_ = false;
    BlockBuffer buffer_;           // bytes of the chunk read, not yet given to zlib
    uint32_t buffered_at_ = 0;     // offset in `buffer_` of the next piece
    uint32_t buffered_ = 0;        // whole pieces left there
    uint32_t unread_ = 0;          // bytes of the chunk not yet read from the file
    uint32_t crc_ = 0;             // of the chunk's type and the data read so far
    // zlib leaves the Adler-32 to the engine, whose own is faster: the
    // check of what came out, and the stream's bytes that hold the stored
    // one (the last four given to zlib before the stream's end).
    uint32_t adler_ = 1;
    const uint8_t* piece_ = nullptr;  // the piece zlib has
    uint8_t before_piece_[4] = {};    // the last bytes of the pieces before it
    bool file_ended_ = false;      // a read came short: nothing past `buffered_`
    bool stream_ended_ = false;
    bool failed_ = false;
};

}  // namespace engine
