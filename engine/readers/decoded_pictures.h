#pragma once
// What the readers whose library holds the decoded picture share: the most
// memory such a picture may take, their header, and transparent pixels laid
// over white.
#include <cstdint>

#include "engine/base/image_header.h"

namespace engine {

// Past this a picture answers as one whose memory cannot be had (80).
constexpr uint64_t largest_decoded_picture = uint64_t{1} << 30;

// The header of a picture of red, green, blue rows, as shown.
inline void describe_rgb_picture(ImageHeader& header, uint32_t width, uint32_t height, int16_t format_code) {
    header.width = header.source_width = static_cast<int16_t>(width);
    header.height = header.source_height = static_cast<int16_t>(height);
    header.planes = 1;
    header.bits_per_pixel = 24;
    header.format_code = format_code;
    header.page_count = 1;
}

inline uint8_t over_white(unsigned colour, unsigned alpha) {
    return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace engine
