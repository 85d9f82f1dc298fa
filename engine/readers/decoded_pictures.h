#pragma once
// What the readers whose library holds the decoded picture share: the most
// memory such a picture may take and their header.
#include <cstdint>

#include "engine/base/image_header.h"
#include "engine/readers/colour_mixing.h"
#include "machine/machine.h"

namespace engine {

// Past the memory a decoder's library may take (PIXMATE_DECODER_MB) a
// picture answers as one whose memory cannot be had (80).
inline uint64_t largest_decoded_picture() { return machine::pc().decoder_memory_bytes(); }

// The header of a picture of red, green, blue rows, as shown.
inline void describe_rgb_picture(ImageHeader& header, uint32_t width, uint32_t height, int16_t format_code) {
    header.width = header.source_width = static_cast<int16_t>(width);
    header.height = header.source_height = static_cast<int16_t>(height);
    header.planes = 1;
    header.bits_per_pixel = 24;
    header.format_code = format_code;
    header.page_count = 1;
}

}  // namespace engine
