#include "engine/base/reader.h"

#include <algorithm>

namespace engine {

uint32_t line_size(const ImageHeader& header) {
    const uint32_t width = static_cast<uint32_t>(std::max<int16_t>(header.width, 0));
    switch (header.bits_per_pixel) {
        case 1: case 2: case 8: return width;
        case 4: {
            const uint32_t plane =
                header.bytes_per_line > 0 ? static_cast<uint32_t>(header.bytes_per_line) : (width + 7) / 8;
            return std::max(width / 2 + 64, 4 * (plane + 1));
        }
        case 15: case 16: case 24: case 32: return width * 3;
        default: return 0;
    }
}

}  // namespace engine
