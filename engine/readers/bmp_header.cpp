#include "engine/readers/bmp_header.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/core/file_io.h"
#include "engine/readers/pcx_bmp_io.h"

namespace engine {
namespace {

constexpr std::size_t file_header_size = 14;
constexpr uint32_t information_header_size = 40;
constexpr int32_t largest_side = 32767;
constexpr std::size_t stored_colours = 256;
constexpr std::size_t colour_entry_size = 4;  // blue, green, red, reserved

enum Compression : uint32_t { uncompressed = 0, rle8 = 1, rle4 = 2, bit_fields = 3 };

// Masks of the pixels without compression: 5-5-5 in 16 bits, bytes in 32.
constexpr std::array<uint32_t, 3> masks_555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<uint32_t, 3> masks_888{0x00FF0000, 0x0000FF00, 0x000000FF};

struct InformationHeader {
    int32_t width;
    int32_t height;
    int32_t depth;
    uint32_t compression;
    uint32_t x_pixels_per_metre;
    uint32_t y_pixels_per_metre;
    uint32_t colours_used;
};

template <std::size_t N>
bool read_exactly(uint16_t file, std::array<uint8_t, N>& bytes) {
    return file_read(bytes.data(), 1, N, file) == N;
}

std::optional<uint32_t> read_file_header(uint16_t file) {
    std::array<uint8_t, file_header_size> bytes{};
    if (!read_exactly(file, bytes)) return std::nullopt;
    ByteSource source(bytes);
    auto b = source.read<uint8_t>();
    auto m = source.read<uint8_t>();
    auto file_size = source.read<uint32_t>();
    auto reserved = source.read<uint32_t>();
    auto data_offset = source.read<uint32_t>();
    if (!b || !m || !file_size || !reserved || !data_offset || *b != 'B' || *m != 'M') return std::nullopt;
    return data_offset;
}

std::optional<InformationHeader> read_information_header(uint16_t file) {
    std::array<uint8_t, information_header_size> bytes{};
    if (!read_exactly(file, bytes)) return std::nullopt;
    ByteSource source(bytes);
    auto size = source.read<uint32_t>();
    auto width = source.read<int32_t>();
    auto height = source.read<int32_t>();
    auto planes = source.read<uint16_t>();
    auto bits = source.read<uint16_t>();
    auto compression = source.read<uint32_t>();
    auto image_size = source.read<uint32_t>();
    auto x_ppm = source.read<uint32_t>();
    auto y_ppm = source.read<uint32_t>();
    auto colours_used = source.read<uint32_t>();
    if (!size || !width || !height || !planes || !bits || !compression || !image_size || !x_ppm || !y_ppm ||
        !colours_used || *size != information_header_size)
        return std::nullopt;
    // Planes times bits can pass a 32-bit int; any such depth is refused later anyway.
    const int64_t depth = int64_t{*planes} * *bits;
    const auto capped = static_cast<int32_t>(std::min<int64_t>(depth, std::numeric_limits<int32_t>::max()));
    return InformationHeader{*width, *height, capped, *compression, *x_ppm, *y_ppm, *colours_used};
}

bool deliverable_depth(int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

BmpCoding coding_of(uint32_t compression, int32_t depth) {
    bool masked = depth == 16 || depth == 32;
    if (compression == uncompressed || (compression == bit_fields && masked)) return BmpCoding::plain;
    if (compression == rle8 && depth == 8) return BmpCoding::run_length8;
    if (compression == rle4 && depth == 4) return BmpCoding::run_length4;
    return BmpCoding::unreadable;
}

// The three masks that follow the information header of a bit-field bitmap.
std::optional<std::array<uint32_t, 3>> read_masks(uint16_t file) {
    std::array<uint8_t, 12> bytes{};
    if (!read_exactly(file, bytes)) return std::nullopt;
    ByteSource source(bytes);
    std::array<uint32_t, 3> masks{};
    for (uint32_t& mask : masks) mask = source.read<uint32_t>().value_or(0);
    return masks;
}

// Entries beyond the 256th must be there but are not kept.
bool read_colour_table(uint16_t file, uint32_t entries, std::array<uint8_t, 768>& palette) {
    std::array<uint8_t, stored_colours * colour_entry_size> bytes{};
    uint64_t left = entries;
    bool first_chunk = true;
    while (left > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(left, stored_colours));
        std::size_t wanted = chunk * colour_entry_size;
        if (file_read(bytes.data(), 1, wanted, file) != wanted) return false;
        for (std::size_t i = 0; first_chunk && i < chunk; ++i) {
            palette[i * 3] = bytes[i * 4 + 2];
            palette[i * 3 + 1] = bytes[i * 4 + 1];
            palette[i * 3 + 2] = bytes[i * 4];
        }
        first_chunk = false;
        left -= chunk;
    }
    return true;
}

uint32_t default_colour_count(int32_t depth) {
    if (depth == 1) return 2;
    if (depth == 4) return 16;
    return 256;
}

bool usable_resolution(uint32_t pixels_per_metre) {
    return pixels_per_metre >= 1 && pixels_per_metre <= uint32_t(largest_side);
}

}  // namespace

std::optional<BmpPicture> read_bmp_headers(uint16_t file) {
    auto data_offset = read_file_header(file);
    if (!data_offset) return std::nullopt;
    auto info = read_information_header(file);
    if (!info) return std::nullopt;
    int64_t height = std::llabs(int64_t(info->height));
    if (info->width < 1 || info->width > largest_side || height < 1 || height > largest_side) return std::nullopt;
    if (!deliverable_depth(info->depth)) return std::nullopt;

    BmpPicture picture{};
    BmpLayout& layout = picture.layout;
    layout.width = static_cast<int16_t>(info->width);
    layout.height = static_cast<int16_t>(height);
    layout.top_down = info->height < 0;
    layout.depth = static_cast<int16_t>(info->depth);
    layout.coding = coding_of(info->compression, info->depth);
    layout.data_offset = *data_offset;
    layout.pixel_bytes = (uint32_t(info->width) * uint32_t(info->depth) + 7) / 8;
    layout.row_length = (layout.pixel_bytes + 3) & ~uint32_t{3};
    layout.masks = info->depth == 16 ? masks_555 : masks_888;
    bool resolution_given = usable_resolution(info->x_pixels_per_metre) && usable_resolution(info->y_pixels_per_metre);
    layout.source_width = resolution_given ? static_cast<int16_t>(info->x_pixels_per_metre) : layout.width;
    layout.source_height = resolution_given ? static_cast<int16_t>(info->y_pixels_per_metre) : layout.height;

    if (info->compression == bit_fields && layout.coding == BmpCoding::plain) {
        auto masks = read_masks(file);
        if (!masks) return std::nullopt;
        layout.masks = *masks;
    }
    if (info->depth <= 8) {
        uint32_t entries = info->colours_used != 0 ? info->colours_used : default_colour_count(info->depth);
        if (!read_colour_table(file, entries, picture.palette)) return std::nullopt;
    }
    return picture;
}

void describe_bmp(const BmpPicture& picture, ImageHeader& header) {
    const BmpLayout& layout = picture.layout;
    header.width = layout.width;
    header.height = layout.height;
    header.source_width = layout.source_width;
    header.source_height = layout.source_height;
    header.bits_per_pixel = layout.depth;
    header.planes = 0;
    header.bottom_up = layout.top_down ? 0 : 1;
    header.palette = picture.palette;
    header.format_code = format_bmp;
    header.page_count = 1;
    header.bytes_per_line = -1;
}

}  // namespace engine
