#pragma once
// The GIF file's headers, from the signature to the first image's descriptor
// and colour table, as the probe and the start both need them.
#include <array>
#include <cstdint>

#include "engine/readers/byte_source.h"

namespace engine {

struct GifPicture {
    uint16_t screen_width = 0;   // logical screen
    uint16_t screen_height = 0;
    uint16_t width = 0;          // first image
    uint16_t height = 0;
    bool interlaced = false;
    // The colour table in force for the first image; entries beyond it are 0.
    std::array<uint8_t, 768> palette{};
};

// Reads the headers; on success `in` stands at the image's code-size byte.
// Fails on a short read, a signature other than "GIF" or a missing image.
bool read_gif_headers(ByteSource& in, GifPicture& picture);

}  // namespace engine
