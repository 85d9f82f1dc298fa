#include "engine/readers/gif_headers.h"

#include <algorithm>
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
bool skip_extensions(GifInput& in) {
    uint8_t next = 0;
    while (in.peek(next) && next == extension_introducer) {
        if (!in.skip(2)) return false;  // introducer and label
        uint8_t size = 0;
        do {
            if (!in.read(size) || !in.skip(size)) return false;
        } while (size != 0);
    }
    return true;
}

// Reads the colour table that `flags` announces, if any, over `palette`;
// gives its entry count, 0 when there is none.
bool read_colour_table(GifInput& in, uint8_t flags, std::array<uint8_t, 768>& palette, std::size_t& entries) {
    entries = 0;
    if (!(flags & colour_table_flag)) return true;
    entries = std::size_t{2} << (flags & table_size_bits);
    return in.read(std::span<uint8_t>(palette.data(), entries * 3));
}

bool read_signature(GifInput& in) {
    std::array<uint8_t, 6> signature{};  // "GIF" and the version, which is not checked
    return in.read(signature) && signature[0] == 'G' && signature[1] == 'I' && signature[2] == 'F';
}

}  // namespace

bool read_gif_headers(GifInput& in, GifPicture& picture) {
    picture = GifPicture{};
    if (!skip_extensions(in) || !read_signature(in)) return false;

    uint8_t screen_flags = 0;
    if (!in.read(picture.screen_width) || !in.read(picture.screen_height) || !in.read(screen_flags)) return false;
    if (!in.skip(2)) return false;  // background colour index and aspect byte
    std::size_t entries = 0;
    if (!read_colour_table(in, screen_flags, picture.palette, entries)) return false;
    std::size_t table_entries = entries;

    uint8_t separator = 0;
    if (!skip_extensions(in) || !in.read(separator) || separator != image_separator) return false;
    uint8_t image_flags = 0;
    if (!in.skip(4)) return false;  // left and top
    if (!in.read(picture.width) || !in.read(picture.height) || !in.read(image_flags)) return false;
    if (!read_colour_table(in, image_flags, picture.palette, entries)) return false;
    if (entries != 0) table_entries = entries;
    picture.interlaced = (image_flags & interlaced_flag) != 0;

    std::fill(picture.palette.begin() + static_cast<std::ptrdiff_t>(table_entries * 3), picture.palette.end(), 0);
    return true;
}

}  // namespace engine
