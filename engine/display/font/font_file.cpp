#include "engine/display/font/font_file.h"

#include <algorithm>
#include <cstring>

#include "engine/base/dos_files.h"
#include "engine/base/file_window.h"
#include "engine/base/result_codes.h"

namespace engine {
namespace {

int fail(int16_t& result, ResultCode code) {
    result = code;
    return 0;
}

// "TR", the last code not below the first, and rows as wide as the width
// needs: a font whose rows hold fewer or more bytes cannot be drawn from its
// table, and one without height or width draws nothing.
bool header_valid(const FontHeader& header) {
    return header.signature[0] == 'T' && header.signature[1] == 'R' && header.last >= header.first &&
           header.height > 0 && header.width > 0 && header.bytes_per_row == glyph_row_bytes(header.width);
}

uint32_t glyph_offset(const FontHeader& header, int code) {
    return static_cast<uint32_t>(code) * header.height * header.bytes_per_row;
}

// The table for the header's font, and where its first glyph goes; 0 with the
// result set when the header or the pool says no.
uint8_t* prepare_table(const FontHeader& header, const TextCell& cell, bool native, GlyphSet& glyphs,
                       int16_t& result) {
    if (!header_valid(header)) {
        fail(result, rc_font);
        return nullptr;
    }
    glyphs = new_glyph_set(header.height, header.width, header.bytes_per_row, cell, native);
    if (!glyphs.table) {
        fail(result, rc_memory);
        return nullptr;
    }
    return glyphs.table.get() + glyph_offset(header, header.first);
}

// Switches the file window off while the font is read and back on after.
class WindowOff {
public:
    WindowOff() : was_on_(file_window().on) { window_off(); }
    ~WindowOff() {
        if (was_on_) window_on();
    }
    WindowOff(const WindowOff&) = delete;
    WindowOff& operator=(const WindowOff&) = delete;

private:
    bool was_on_;
};

}  // namespace

uint32_t font_glyph_bytes(const FontHeader& header) {
    return glyph_offset(header, header.last + 1) - glyph_offset(header, header.first);
}

int load_font_file(std::string_view name, const TextCell& cell, bool native, GlyphSet& glyphs, int16_t& result) {
    WindowOff window;
    FileHandle file(open_read(name));
    if (!file) return fail(result, rc_font);
    FontHeader header{};
    if (file_read(&header, 1, sizeof header, file.get()) != sizeof header) return fail(result, rc_font);
    if (!file_seek(file.get(), static_cast<int32_t>(font_glyphs_offset), SeekOrigin::from_start)) return fail(result, rc_font);
    uint8_t* first = prepare_table(header, cell, native, glyphs, result);
    if (!first) return 0;
    // A short file leaves the glyphs it lacks blank.
    file_read(first, 1, font_glyph_bytes(header), file.get());
    return 1;
}

int load_font_image(std::span<const uint8_t> image, const TextCell& cell, bool native, GlyphSet& glyphs,
                    int16_t& result) {
    FontHeader header{};
    if (image.size() < sizeof header) return fail(result, rc_font);
    std::memcpy(&header, image.data(), sizeof header);
    uint8_t* first = prepare_table(header, cell, native, glyphs, result);
    if (!first) return 0;
    const std::size_t available = image.size() > font_glyphs_offset ? image.size() - font_glyphs_offset : 0;
    const std::size_t count = std::min<std::size_t>(available, font_glyph_bytes(header));
    if (count > 0) std::memcpy(first, image.data() + font_glyphs_offset, count);
    return 1;
}

}  // namespace engine
