#include "engine/core/readers.h"

#include <algorithm>
#include <array>

#include "engine/readers/bmp.h"
#include "engine/readers/gif.h"
#include "engine/readers/jpeg.h"
#include "engine/readers/pcx.h"
#include "engine/readers/png.h"
#include "engine/readers/tga.h"
#include "engine/readers/tiff.h"

namespace engine {
namespace {

// The readers the extension picks from, in this order. Memory images are not
// among them: the view pipeline reads those through their own reader.
const std::array<Reader, 7>& readers() {
    static const std::array<Reader, 7> table{tiff_reader(), gif_reader(),  bmp_reader(), pcx_reader(),
                                             tga_reader(),  jpeg_reader(), png_reader()};
    return table;
}

}  // namespace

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

std::span<const Reader> identification_order() { return readers(); }

const Reader* reader_for_format(int16_t format_code) {
    for (const Reader& reader : readers())
        if (reader.format_code == format_code) return &reader;
    return nullptr;
}

}  // namespace engine
