/*
 * Reads the start of a BMP file into a BmpPicture: the picture's layout and, for depths of 8 bits
 * or less, its palette. read_bmp_headers takes the parts in the order they are stored: file
 * header, information header, colour masks where they follow it, colour table. Each part is read
 * from wherever the last one left the file, so the steps can't be reordered. A short read or a
 * refused value at any step gives nullopt. describe_bmp then fills the image header from the
 * finished picture without touching the file.
 */
#include "engine/readers/bmp_header.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/base/dos_files.h"
#include "engine/readers/byte_source.h"

namespace engine {
namespace {

constexpr std::size_t file_header_size = 14;
constexpr uint32_t information_header_size = 40;
// The other information headers: OS/2 1.x (16-bit sides, 3-byte colours),
// the two with their masks inside, OS/2 2.x, and the fourth and fifth
// Windows versions (masks inside, colour space and profile fields skipped).
constexpr uint32_t os2_core_header_size = 12;
constexpr uint32_t header_with_masks_size = 52;
constexpr uint32_t header_with_alpha_mask_size = 56;
constexpr uint32_t os2_header_size = 64;
constexpr uint32_t version4_header_size = 108;
constexpr uint32_t version5_header_size = 124;
// Sizes the buffer in read_information_header, so it has to stay the largest size that
// known_header_size accepts.
constexpr std::size_t largest_header_size = version5_header_size;
constexpr std::size_t core_colour_entry_size = 3;  // blue, green, red
// The largest int16_t: sides and resolutions within it fit the 16-bit fields of BmpLayout.
constexpr int32_t largest_side = 32767;
// As many colours as the 768-byte palette holds at three bytes each; also the number of entries
// read at a time.
constexpr std::size_t stored_colours = 256;
constexpr std::size_t colour_entry_size = 4;  // blue, green, red, reserved

// The information header's compression field; `unknown` stands for a coding
// the field shares with another one (OS/2 2.x's Huffman coding).
enum Compression : uint32_t {
    uncompressed = 0,
    rle8 = 1,
    rle4 = 2,
    bit_fields = 3,
    alpha_bit_fields = 6,  // four masks: red, green, blue, alpha
    unknown = ~uint32_t{0},
};

// Masks of the pixels without compression: 5-5-5 in 16 bits, bytes in 32.
constexpr std::array<uint32_t, 3> masks_555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<uint32_t, 3> masks_888{0x00FF0000, 0x0000FF00, 0x000000FF};

// The common form that every accepted header size is brought into. The height keeps its sign,
// since a negative one means that the top row is stored first.
struct InformationHeader {
    int32_t width;
    int32_t height;
    int32_t depth;
    uint32_t compression;
    uint32_t x_pixels_per_metre;
    uint32_t y_pixels_per_metre;
    uint32_t colours_used;
    // Tells read_bmp_headers whether the colour table has the 3-byte entries of the 12-byte
    // header.
    uint32_t size = information_header_size;
    // Empty for headers of 12, 40 and 64 bytes; masks are then read from the file after the header
    // if the compression needs them.
    std::optional<std::array<uint32_t, 3>> masks;  // inside the header
    uint32_t alpha_mask = 0;                       // inside the header (56 bytes and more)
};

template <std::size_t N>
bool read_exactly(uint16_t file, std::array<uint8_t, N>& bytes) {
    return file_read(bytes.data(), 1, N, file) == N;
}

// Gives the offset of the pixels. The file size and the reserved field must be present, but their
// values are not looked at.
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

// Declared ahead of its definition because read_long_header and read_information_header both call
// it.
std::optional<InformationHeader> read_information_fields(std::span<const uint8_t> bytes);

// Called on the size field before the rest of the header is read, which keeps that read within the
// buffer.
bool known_header_size(uint32_t size) {
    switch (size) {
        case os2_core_header_size:
        case information_header_size:
        case header_with_masks_size:
        case header_with_alpha_mask_size:
        case os2_header_size:
        case version4_header_size:
        case version5_header_size: return true;
        default: return false;
    }
}

// Planes times bits can pass a 32-bit int; any such depth is refused later anyway.
int32_t pixel_depth(uint16_t planes, uint16_t bits) {
    // Two 16-bit factors can reach 65535 x 65535 = 4294836225, so the product is taken in 64 bits
    // and cut to 2147483647, a value deliverable_depth turns down.
    const int64_t depth = int64_t{planes} * bits;
    return static_cast<int32_t>(std::min<int64_t>(depth, std::numeric_limits<int32_t>::max()));
}

// The sides are unsigned here, so such a bitmap is never top-down. The fields this header lacks
// are set to 0, which later selects the default colour count and the picture's own sides in place
// of a resolution.
std::optional<InformationHeader> read_core_header(std::span<const uint8_t> bytes) {
    ByteSource source(bytes);
    auto size = source.read<uint32_t>();
    auto width = source.read<uint16_t>();
    auto height = source.read<uint16_t>();
    auto planes = source.read<uint16_t>();
    auto bits = source.read<uint16_t>();
    if (!size || !width || !height || !planes || !bits) return std::nullopt;
    return InformationHeader{*width, *height, pixel_depth(*planes, *bits), uncompressed, 0, 0, 0, *size, std::nullopt};
}

// The 40 bytes every other header begins with, and the masks the larger
// ones hold after them.
std::optional<InformationHeader> read_long_header(std::span<const uint8_t> bytes, uint32_t header_size) {
    auto info = read_information_fields(bytes.first(information_header_size));
    if (!info) return std::nullopt;
    // read_information_fields reports 40 bytes whatever the size field says, so the real size is
    // put back here.
    info->size = header_size;
    // OS/2 2.x's compression 3 is its Huffman coding, not colour masks.
    if (header_size == os2_header_size && info->compression == bit_fields) info->compression = unknown;
    // Sizes 52, 56, 108 and 124 have masks at byte 40. The 64-byte header is larger than 52 but
    // holds other fields there, so it is left out.
    if (header_size >= header_with_masks_size && header_size != os2_header_size) {
        ByteSource source(bytes.subspan(information_header_size));
        std::array<uint32_t, 3> masks{};
        // The fallback of 0 is not reached: the smallest header that comes here has 52 bytes, 40
        // and three masks of 4.
        for (uint32_t& mask : masks) mask = source.read<uint32_t>().value_or(0);
        info->masks = masks;
        if (header_size >= header_with_alpha_mask_size) info->alpha_mask = source.read<uint32_t>().value_or(0);
    }
    return info;
}

// Reads the 4-byte size first, because it decides how many more bytes belong to the header and
// which parser takes them. Afterwards the file stands just past the header.
std::optional<InformationHeader> read_information_header(uint16_t file) {
    std::array<uint8_t, 4> size_bytes{};
    if (!read_exactly(file, size_bytes)) return std::nullopt;
    const uint32_t size = ByteSource(size_bytes).read<uint32_t>().value_or(0);
    if (!known_header_size(size)) return std::nullopt;
    if (size == information_header_size) {
        std::array<uint8_t, information_header_size> bytes{};
        // The parsers expect the size field at the start, so the four bytes already taken from the
        // file are put back in front.
        std::copy(size_bytes.begin(), size_bytes.end(), bytes.begin());
        if (file_read(bytes.data() + 4, 1, bytes.size() - 4, file) != bytes.size() - 4) return std::nullopt;
        return read_information_fields(bytes);
    }
    std::array<uint8_t, largest_header_size> bytes{};
    std::copy(size_bytes.begin(), size_bytes.end(), bytes.begin());
    // The smallest accepted size is 12, so size - 4 can't wrap below 0.
    if (file_read(bytes.data() + 4, 1, size - 4, file) != size - 4) return std::nullopt;
    // Cut to the stored size, so that the unused zero bytes at the buffer's end are not taken for
    // header fields.
    std::span<const uint8_t> header(bytes.data(), size);
    return size == os2_core_header_size ? read_core_header(header) : read_long_header(header, size);
}

// Needs the first 40 bytes of a header. The image size is read only to step over it, and a 12-byte
// header is refused because its sides are 16 bits wide.
std::optional<InformationHeader> read_information_fields(std::span<const uint8_t> bytes) {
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
        !colours_used || !known_header_size(*size) || *size == os2_core_header_size)
        return std::nullopt;
    return InformationHeader{*width, *height, pixel_depth(*planes, *bits), *compression, *x_ppm,
                             *y_ppm, *colours_used, information_header_size, std::nullopt};
}

// The depths deliver_bmp_row has a conversion for; with another one it would write nothing.
bool deliverable_depth(int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

bool uses_masks(uint32_t compression) { return compression == bit_fields || compression == alpha_bit_fields; }

// Compression and depth must agree: run-length 8 needs 8 bits, run-length 4 needs 4, and masks
// need 16 or 32. Compression 3 on a 24-bit bitmap is therefore unreadable.
BmpCoding coding_of(uint32_t compression, int32_t depth) {
    bool masked = depth == 16 || depth == 32;
    if (compression == uncompressed || (uses_masks(compression) && masked)) return BmpCoding::plain;
    if (compression == rle8 && depth == 8) return BmpCoding::run_length8;
    if (compression == rle4 && depth == 4) return BmpCoding::run_length4;
    return BmpCoding::unreadable;
}

// The masks that follow a 40-byte information header: red, green and blue,
// and alpha after them for compression 6.
struct FollowingMasks {
    std::array<uint32_t, 3> colours{};
    uint32_t alpha = 0;
};
// Must be called right after the information header was read, as it takes the next 12 or 16 bytes
// of the file. Without alpha the mask stays 0, which means none.
std::optional<FollowingMasks> read_masks(uint16_t file, bool with_alpha) {
    std::array<uint8_t, 16> bytes{};
    const std::size_t wanted = with_alpha ? 16 : 12;
    if (file_read(bytes.data(), 1, wanted, file) != wanted) return std::nullopt;
    ByteSource source(bytes);
    FollowingMasks masks;
    for (uint32_t& mask : masks.colours) mask = source.read<uint32_t>().value_or(0);
    if (with_alpha) masks.alpha = source.read<uint32_t>().value_or(0);
    return masks;
}

// Entries beyond the 256th must be there but are not kept.
bool read_colour_table(uint16_t file, uint32_t entries, std::size_t entry_size, std::array<uint8_t, 768>& palette) {
    // Room for 256 entries of the larger size, so a chunk of 3-byte entries fits as well.
    std::array<uint8_t, stored_colours * colour_entry_size> bytes{};
    uint64_t left = entries;
    bool first_chunk = true;
    // The count comes from the file and may be far above 256. With 300 entries the first pass
    // reads and keeps 256, the second reads the other 44 and drops them. A count of 0 reads
    // nothing and succeeds.
    while (left > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(left, stored_colours));
        std::size_t wanted = chunk * entry_size;
        if (file_read(bytes.data(), 1, wanted, file) != wanted) return false;
        for (std::size_t i = 0; first_chunk && i < chunk; ++i) {
            // Entries are stored blue, green, red and the palette is red, green, blue, so the
            // outer two change places. A fourth byte is passed over.
            palette[i * 3] = bytes[i * entry_size + 2];
            palette[i * 3 + 1] = bytes[i * entry_size + 1];
            palette[i * 3 + 2] = bytes[i * entry_size];
        }
        first_chunk = false;
        left -= chunk;
    }
    return true;
}

// Two to the power of the depth; only depths 1, 4 and 8 get here.
uint32_t default_colour_count(int32_t depth) {
    if (depth == 1) return 2;
    if (depth == 4) return 16;
    return 256;
}

// The upper limit lets the value be cast to int16_t; 0 counts as not given.
bool usable_resolution(uint32_t pixels_per_metre) {
    return pixels_per_metre >= 1 && pixels_per_metre <= uint32_t(largest_side);
}

}  // namespace

std::optional<BmpPicture> read_bmp_headers(uint16_t file) {
    auto data_offset = read_file_header(file);
    if (!data_offset) return std::nullopt;
    auto info = read_information_header(file);
    if (!info) return std::nullopt;
    // Widened before the sign is dropped, because -2147483648 has no positive counterpart in 32
    // bits.
    int64_t height = std::llabs(int64_t(info->height));
    // These limits come before the casts to int16_t below, which would otherwise cut the sides.
    // They also keep width times depth within 32 bits: at most 32767 x 32 = 1048544.
    if (info->width < 1 || info->width > largest_side || height < 1 || height > largest_side) return std::nullopt;
    if (!deliverable_depth(info->depth)) return std::nullopt;

    BmpPicture picture{};
    BmpLayout& layout = picture.layout;
    layout.width = static_cast<int16_t>(info->width);
    layout.height = static_cast<int16_t>(height);
    // layout.height is already positive, so the order of the rows survives only in this flag.
    layout.top_down = info->height < 0;
    layout.depth = static_cast<int16_t>(info->depth);
    layout.coding = coding_of(info->compression, info->depth);
    if (layout.coding == BmpCoding::unreadable) return std::nullopt;
    layout.data_offset = *data_offset;
    // Rounded up to whole bytes, then to a multiple of 4. A 24-bit row of 10 pixels has 30 pixel
    // bytes and a row length of 32; a 1-bit row of 10 pixels has 2 and 4.
    layout.pixel_bytes = (uint32_t(info->width) * uint32_t(info->depth) + 7) / 8;
    layout.row_length = (layout.pixel_bytes + 3) & ~uint32_t{3};
    // The default for bitmaps without masks of their own; the masks branch below replaces it.
    layout.masks = info->depth == 16 ? masks_555 : masks_888;
    // Both values must be usable, so that a resolution on one axis is never paired with a picture
    // side on the other.
    bool resolution_given = usable_resolution(info->x_pixels_per_metre) && usable_resolution(info->y_pixels_per_metre);
    layout.source_width = resolution_given ? static_cast<int16_t>(info->x_pixels_per_metre) : layout.width;
    layout.source_height = resolution_given ? static_cast<int16_t>(info->y_pixels_per_metre) : layout.height;

    // Masks count only if the compression asks for them. An uncompressed bitmap keeps the default
    // masks and alpha mask 0 even when its larger header holds others.
    if (uses_masks(info->compression) && layout.coding == BmpCoding::plain) {
        if (info->masks) {
            layout.masks = *info->masks;
            layout.alpha_mask = info->alpha_mask;
        } else {
            auto masks = read_masks(file, info->compression == alpha_bit_fields);
            if (!masks) return std::nullopt;
            layout.masks = masks->colours;
            layout.alpha_mask = masks->alpha;
        }
    }
    if (info->depth <= 8) {
        const bool core = info->size == os2_core_header_size;
        // A count of 0 in the header stands for the full table of the depth.
        uint32_t entries = info->colours_used != 0 ? info->colours_used : default_colour_count(info->depth);
        // OS/2 1.x tables are often shorter than the depth allows: as many as
        // fit before the pixels.
        const uint32_t table_start = file_header_size + os2_core_header_size;
        // The table starts at byte 14 + 12 = 26. With the pixels at offset 50 there is room for
        // (50 - 26) / 3 = 8 entries, so a 4-bit bitmap reads 8 and not 16; the other colours stay
        // black. The comparison first keeps the unsigned subtraction from wrapping.
        if (core && *data_offset >= table_start)
            entries = std::min<uint32_t>(entries, (*data_offset - table_start) / core_colour_entry_size);
        if (!read_colour_table(file, entries, core ? core_colour_entry_size : colour_entry_size, picture.palette))
            return std::nullopt;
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
    // The opposite sense of top_down: 1 when the bottom row is stored first.
    header.bottom_up = layout.top_down ? 0 : 1;
    header.palette = picture.palette;
    header.format_code = format_bmp;
    header.page_count = 1;
    header.bytes_per_line = -1;
}

}  // namespace engine
