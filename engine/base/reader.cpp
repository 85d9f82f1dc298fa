/*
 * Works out line sizes in bytes from a picture's header, with line_size_of_depth choosing the rule
 * by depth. A negative width counts as 0, since converted to unsigned it would become a huge size.
 */
#include "engine/base/reader.h"

#include <algorithm>

namespace engine {
namespace {

uint32_t width_of(const ImageHeader& header) { return static_cast<uint32_t>(std::max<int16_t>(header.width, 0)); }

}  // namespace

uint32_t indexed_line_size(const ImageHeader& header) { return width_of(header); }

uint32_t rgb_line_size(const ImageHeader& header) { return 3 * width_of(header); }

uint32_t bit_plane_bytes(int32_t width) { return (static_cast<uint32_t>(std::max<int32_t>(width, 0)) + 7) / 8; }

uint32_t header_plane_bytes(const ImageHeader& header) {
    return header.bytes_per_line > 0 ? static_cast<uint32_t>(header.bytes_per_line) : bit_plane_bytes(header.width);
}

uint32_t planar_line_size(const ImageHeader& header) {
    // Width 640 without bytes_per_line gives planes of 80 bytes, so 4 * 81 = 324 loses to 320 + 64
    // = 384; with 100 bytes_per_line, 404 wins.
    return std::max(width_of(header) / 2 + 64, four_plane_bytes(header_plane_bytes(header)));
}

uint32_t line_size_of_depth(const ImageHeader& header) {
    switch (header.bits_per_pixel) {
        case 1: case 2: case 8: return indexed_line_size(header);
        case 4: return planar_line_size(header);
        case 24: return rgb_line_size(header);
        default: return 0;
    }
}

}  // namespace engine
