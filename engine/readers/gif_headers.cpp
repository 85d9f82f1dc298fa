#include "engine/readers/gif_headers.h"

#include <algorithm>
#include <optional>
#include <span>

namespace engine {
namespace {

constexpr uint8_t extension_introducer = '!';
constexpr uint8_t image_separator = ',';
constexpr uint8_t colour_table_flag = 0x80;
constexpr uint8_t interlaced_flag = 0x40;
constexpr uint8_t table_size_bits = 0x07;

// Any number of extension blocks (graphic control, comment, application,
// plain text) is passed over unread.
bool skip_extensions(ByteSource& in) {
    while (in.peek() == extension_introducer) {
        if (!in.skip(2)) return false;  // introducer and label
        std::optional<uint8_t> size;
        do {
            size = in.read<uint8_t>();
            if (!size || !in.skip(*size)) return false;
        } while (*size != 0);
    }
    return true;
}

// Reads the colour table that `flags` announces, if any, over `palette`;
// gives its entry count, 0 when there is none.
bool read_colour_table(ByteSource& in, uint8_t flags, std::array<uint8_t, 768>& palette, std::size_t& entries) {
    entries = 0;
    if (!(flags & colour_table_flag)) return true;
    entries = std::size_t{2} << (flags & table_size_bits);
    return in.read_into(std::span<uint8_t>(palette.data(), entries * 3));
}

bool read_signature(ByteSource& in) {
    std::array<uint8_t, 6> signature{};  // "GIF" and the version, which is not checked
    return in.read_into(signature) && signature[0] == 'G' && signature[1] == 'I' && signature[2] == 'F';
}

}  // namespace

bool read_gif_headers(ByteSource& in, GifPicture& picture) {
    picture = GifPicture{};
    if (!skip_extensions(in) || !read_signature(in)) return false;

    const std::optional<uint16_t> screen_width = in.read<uint16_t>();
    const std::optional<uint16_t> screen_height = in.read<uint16_t>();
    const std::optional<uint8_t> screen_flags = in.read<uint8_t>();
    if (!screen_width || !screen_height || !screen_flags) return false;
    picture.screen_width = *screen_width;
    picture.screen_height = *screen_height;
    if (!in.skip(2)) return false;  // background colour index and aspect byte
    std::size_t entries = 0;
    if (!read_colour_table(in, *screen_flags, picture.palette, entries)) return false;
    std::size_t table_entries = entries;

    if (!skip_extensions(in) || in.read<uint8_t>() != image_separator) return false;
    if (!in.skip(4)) return false;  // left and top
    const std::optional<uint16_t> width = in.read<uint16_t>();
    const std::optional<uint16_t> height = in.read<uint16_t>();
    const std::optional<uint8_t> image_flags = in.read<uint8_t>();
    if (!width || !height || !image_flags) return false;
    picture.width = *width;
    picture.height = *height;
    if (!read_colour_table(in, *image_flags, picture.palette, entries)) return false;
    if (entries != 0) table_entries = entries;
    picture.interlaced = (*image_flags & interlaced_flag) != 0;

    std::fill(picture.palette.begin() + static_cast<std::ptrdiff_t>(table_entries * 3), picture.palette.end(), 0);
    return true;
}

}  // namespace engine
