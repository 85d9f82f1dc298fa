#include "engine/core/readers.h"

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

std::span<const Reader> identification_order() { return readers(); }

const Reader* reader_for_format(int16_t format_code) {
    for (const Reader& reader : readers())
        if (reader.format_code == format_code) return &reader;
    return nullptr;
}

}  // namespace engine
