#pragma once
// libpng behind small frames that hold no C++ objects: the library's error
// handler jumps back to the frame that called into it, and nothing with a
// destructor lies between the two.
#include <cstdint>

#include <png.h>

namespace engine {

struct PngSession {
    png_structp png;
    png_infop info;
    uint16_t file;  // read through the engine's file layer
    bool failed;    // a broken chunk or the end of the data: nothing more
};

// What the file says, before any change of form.
struct PngFacts {
    uint32_t width;
    uint32_t height;
    int bit_depth;
    int colour_type;
    bool interlaced;
    bool has_transparency;  // a tRNS chunk
};

// Creates the decoder on `file` (at the signature) and reads up to the data.
bool png_session_open(PngSession& session, uint16_t file, PngFacts& facts);
// Asks for whole bytes per sample (8 bits; palettes one index a byte), the
// single transparent colour as alpha, and the passes of an interlaced file
// combined. Answers the bytes of one row as delivered then.
bool png_session_begin(PngSession& session, uint32_t& row_bytes);
// The next row of the current pass into `row` (combined with what the row
// holds from earlier passes).
bool png_session_row(PngSession& session, uint8_t* row);
void png_session_close(PngSession& session);

}  // namespace engine
