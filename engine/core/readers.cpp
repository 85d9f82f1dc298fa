/*
 * Holds one table of readers, built on first use and kept until the program ends, so the spans and
 * pointers handed out stay valid. Identification sees the front of that table, while the view gets
 * a list of pointers into it, sorted by format code. A caller picks a reader through either order
 * or by code, then starts it with start_reader.
 */
#include "engine/core/readers.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "engine/core/memory_images.h"
#include "engine/readers/bmp.h"
#include "engine/readers/gif.h"
#include "engine/readers/heif.h"
#include "engine/readers/jpeg.h"
#include "engine/readers/pcx.h"
#include "engine/readers/png.h"
#include "engine/readers/tga.h"
#include "engine/readers/tiff.h"
#include "engine/readers/webp.h"

namespace engine {
namespace {

// Every reader: the file readers in identification order, then memory images,
// which are named by their handle and never identified.
const auto& readers() {
    // The memory image reader has to stay last, because identification_order cuts off the final
    // entry.
    static const std::array table{tiff_reader(), gif_reader(),  bmp_reader(),  pcx_reader(),
                                  tga_reader(),  jpeg_reader(), png_reader(),  webp_reader(),
                                  heic_reader(), avif_reader(), memory_image_reader()};
    return table;
}
constexpr std::size_t reader_count = std::tuple_size_v<std::remove_cvref_t<decltype(readers())>>;

// The view's order, by format code: every reader once.
constexpr std::array<int16_t, reader_count> view_sequence{format_memory, format_pcx,  format_tiff, format_gif,
                                                          format_bmp,    format_tga,  format_jpeg, format_png,
                                                          format_webp,   format_heic, format_avif};
// A reader added to the table enlarges reader_count; without a matching code above, the last slot
// would be zero-filled and stop the build here.
static_assert(std::ranges::find(view_sequence, format_none) == view_sequence.end(), "a reader without a place");

}  // namespace

std::span<const Reader> identification_order() { return std::span(readers()).first(reader_count - 1); }

std::span<const Reader* const> view_order() {
    static const std::array<const Reader*, reader_count> order = [] {
        std::array<const Reader*, reader_count> readers_in_order{};
        // Each code needs a reader in the table, since reader_for_format would otherwise put a
        // nullptr into the list.
        std::ranges::transform(view_sequence, readers_in_order.begin(), reader_for_format);
        return readers_in_order;
    }();
    return order;
}

const Reader* reader_for_format(int16_t format_code) {
    for (const Reader& reader : readers())
        if (reader.format_code == format_code) return &reader;
    return nullptr;
}

StartResult start_reader(const Reader* reader, std::string_view name, bool alternative_bit_order) {
    if (!reader) return StartResult(false);
    const StartResult start = reader->start(name, ReaderOptions{.alternative_bit_order = alternative_bit_order});
    // Finishing here means a caller has to finish only a reader that did start.
    if (!start) reader->finish();
    return start;
}

}  // namespace engine
