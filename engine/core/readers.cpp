#include "engine/core/readers.h"

#include <array>

#include "engine/core/memory_images.h"
#include "engine/readers/bmp.h"
#include "engine/readers/gif.h"
#include "engine/readers/jpeg.h"
#include "engine/readers/pcx.h"
#include "engine/readers/png.h"
#include "engine/readers/tga.h"
#include "engine/readers/tiff.h"

namespace engine {
namespace {

constexpr std::size_t file_reader_count = 7;
constexpr std::size_t reader_count = file_reader_count + 1;

// Every reader: the file readers in identification order, then memory
// images, which are named by their handle and never identified.
const std::array<Reader, reader_count>& readers() {
    static const std::array<Reader, reader_count> table{tiff_reader(), gif_reader(),  bmp_reader(),
                                                        pcx_reader(),  tga_reader(),  jpeg_reader(),
                                                        png_reader(),  memory_image_reader()};
    return table;
}

// The view's order, by format code.
constexpr std::array<int16_t, reader_count> view_sequence{format_memory, format_pcx, format_tiff, format_gif,
                                                          format_bmp,    format_tga, format_jpeg, format_png};

}  // namespace

std::span<const Reader> identification_order() { return std::span(readers()).first(file_reader_count); }

std::span<const Reader* const> view_order() {
    static const std::array<const Reader*, reader_count> order = [] {
        std::array<const Reader*, reader_count> readers_in_order{};
        for (std::size_t i = 0; i < reader_count; ++i) readers_in_order[i] = reader_for_format(view_sequence[i]);
        return readers_in_order;
    }();
    return order;
}

const Reader* reader_for_format(int16_t format_code) {
    for (const Reader& reader : readers())
        if (reader.format_code == format_code) return &reader;
    return nullptr;
}

}  // namespace engine
