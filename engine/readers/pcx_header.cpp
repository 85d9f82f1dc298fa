/*
 * Turns the leading bytes of a PCX file into a checked picture description, then into the engine's
 * image header. Reading from a file and checking bytes in memory are separate steps, so the same
 * checks serve both. The description step does no checking of its own: it relies on sizes and
 * layouts having passed, since it narrows values to signed words and picks the palette by depth
 * alone.
 */
#include "engine/readers/pcx_header.h"

#include <algorithm>

#include "engine/base/dos_files.h"
#include "engine/readers/byte_source.h"

namespace engine {
namespace {

constexpr uint8_t pcx_manufacturer = 10;
constexpr uint8_t run_length_encoding = 1;
constexpr int32_t largest_side = 32767;

// Frame of reference when the header gives no resolution.
constexpr int16_t default_source_width = 640;
constexpr int16_t default_source_height = 480;

constexpr std::array<uint8_t, 12> four_colour_palette{0, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 255};

// The layouts whose rows come out in the engine's line formats.
bool deliverable_layout(uint8_t bits_per_plane, uint8_t planes) {
    // One plane gives depths 1, 2 and 8; four planes of 1 bit give depth 4.
    if (planes == 1) return bits_per_plane == 1 || bits_per_plane == 2 || bits_per_plane == 8;
    return planes == 4 && bits_per_plane == 1;
}

// Both corners are inclusive: 0 and 639 give 640. The sum is done in 32 bits, so 0 and 65535 give
// 65536 and are refused instead of wrapping to 0.
std::optional<int16_t> side(uint16_t low, uint16_t high) {
    int32_t length = int32_t(high) - int32_t(low) + 1;
    if (length < 1 || length > largest_side) return std::nullopt;
    return static_cast<int16_t>(length);
}

// A resolution beyond the record's signed words counts as not given.
bool usable_resolution(uint16_t value) { return value >= 1 && value <= largest_side; }

}  // namespace

std::optional<PcxPicture> check_pcx_header(std::span<const uint8_t> bytes) {
    ByteSource source(bytes);
    // Fields are read in file order, so even the unused version and reserved bytes must be read to
    // keep the later ones in place.
    auto manufacturer = source.read<uint8_t>();
    auto version = source.read<uint8_t>();
    auto encoding = source.read<uint8_t>();
    auto bits = source.read<uint8_t>();
    auto xmin = source.read<uint16_t>();
    auto ymin = source.read<uint16_t>();
    auto xmax = source.read<uint16_t>();
    auto ymax = source.read<uint16_t>();
    auto hres = source.read<uint16_t>();
    auto vres = source.read<uint16_t>();
    std::array<uint8_t, 48> palette{};
    const bool palette_read = source.read_into(palette);
    auto reserved = source.read<uint8_t>();
    auto planes = source.read<uint8_t>();
    auto bytes_per_plane_line = source.read<uint16_t>();
    // Every field must be present before any is dereferenced below.
    if (!bytes_per_plane_line || !manufacturer || !version || !encoding || !bits || !xmin || !ymin || !xmax ||
        !ymax || !hres || !vres || !palette_read || !reserved || !planes)
        return std::nullopt;
    if (*manufacturer != pcx_manufacturer || *encoding != run_length_encoding) return std::nullopt;
    if (!deliverable_layout(*bits, *planes)) return std::nullopt;
    auto width = side(*xmin, *xmax);
    auto height = side(*ymin, *ymax);
    if (!width || !height) return std::nullopt;
    // Each plane line must hold the row's pixels.
    if (int32_t(*bytes_per_plane_line) * 8 < int32_t(*width) * *bits) return std::nullopt;
    // Planar rows are described by `bytes_per_line`, a signed word.
    if (*planes == 4 && *bytes_per_plane_line > largest_side) return std::nullopt;

    return PcxPicture{*width, *height, *bits, *planes, *bytes_per_plane_line, *hres, *vres, palette};
}

std::optional<PcxPicture> read_pcx_header(uint16_t file) {
    std::array<uint8_t, pcx_header_size> bytes{};
    std::size_t got = file_read(bytes.data(), 1, bytes.size(), file);
    // Only the bytes actually read are passed on, so a short file fails as a short header and not
    // as zeros.
    return check_pcx_header(std::span<const uint8_t>(bytes.data(), got));
}

void describe_pcx(const PcxPicture& picture, ImageHeader& header) {
    header.width = picture.width;
    header.height = picture.height;
    // Both values must be usable; if either is not, the pair falls back to 640 by 480.
    bool resolution_given =
        usable_resolution(picture.horizontal_resolution) && usable_resolution(picture.vertical_resolution);
    header.source_width = resolution_given ? static_cast<int16_t>(picture.horizontal_resolution) : default_source_width;
    header.source_height =
        resolution_given ? static_cast<int16_t>(picture.vertical_resolution) : default_source_height;
    header.bits_per_pixel = picture.depth();
    header.planes = 0;
    header.bottom_up = 0;
    header.format_code = format_pcx;
    header.page_count = 1;
    // One-plane rows are delivered a byte a pixel, so the stored line length does not apply and -1
    // is set.
    header.bytes_per_line = picture.four_planes() ? static_cast<int16_t>(picture.bytes_per_plane_line) : -1;

    header.palette.fill(0);
    switch (picture.depth()) {
        case 1:
            // Index 0 stays black from the fill above; index 1 becomes white.
            std::fill_n(header.palette.begin() + 3, 3, uint8_t{255});
            break;
        case 2:
            std::copy(four_colour_palette.begin(), four_colour_palette.end(), header.palette.begin());
            break;
        case 4:
            std::copy(picture.header_palette.begin(), picture.header_palette.end(), header.palette.begin());
            break;
        default:
            // A grey ramp, index 200 being 200, 200, 200, remains in use when the file has no
            // closing palette block.
            for (std::size_t i = 0; i < 256; ++i) std::fill_n(header.palette.begin() + i * 3, 3, uint8_t(i));
            break;
    }
}

}  // namespace engine
