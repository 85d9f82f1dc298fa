#include "machine/bios/rom_fonts.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "machine/bios/gzip_file.h"
#include "machine/bios/psf_font.h"
#include "machine/cp437.h"

namespace machine::bios {
namespace {

// No console font file comes near this.
constexpr std::size_t font_file_limit = 1 << 20;

// The files of each height in the order they are asked for a character: the
// first is a Latin-1 font, the others fill in the box drawing, block and
// Greek characters of code page 437.
constexpr std::initializer_list<const char*> files16 = {"default8x16.psf.gz", "lat1-16.psf.gz"};
constexpr std::initializer_list<const char*> files14 = {"lat1-14.psf.gz", "Cyr_a8x14.psf.gz", "iso07.f14.psf.gz",
                                                       "LatArCyrHeb-14.psf.gz"};
constexpr std::initializer_list<const char*> files8 = {"lat1-08.psf.gz", "Cyr_a8x8.psf.gz", "iso07.f08.psf.gz",
                                                      "LatArCyrHeb-08.psf.gz"};

std::vector<PsfFont> load_fonts(const std::filesystem::path& directory, std::initializer_list<const char*> names,
                                uint32_t height) {
    std::vector<PsfFont> fonts;
    for (const char* name : names) {
        auto bytes = read_gzip_file((directory / name).string(), font_file_limit);
        if (!bytes) continue;
        auto font = parse_psf(*bytes);
        if (font && font->height == height) fonts.push_back(std::move(*font));
    }
    return fonts;
}

// Fills `out` (256 glyphs of `height` rows) from the first font that has each
// character; only the leftmost eight columns of wider glyphs are kept.
void build(std::span<uint8_t> out, uint32_t height, const std::vector<PsfFont>& fonts) {
    for (int code = 0; code < 256; ++code) {
        char32_t cp = cp437_to_unicode(static_cast<uint8_t>(code));
        for (const PsfFont& font : fonts) {
            auto index = font.glyph_for(cp);
            if (!index) continue;
            auto glyph = font.glyph(*index);
            if (glyph.empty()) continue;
            for (uint32_t row = 0; row < height; ++row)
                out[static_cast<std::size_t>(code) * height + row] = glyph[row * font.bytes_per_row];
            break;
        }
    }
}

}  // namespace

RomFonts load_rom_fonts(const std::filesystem::path& directory) {
    RomFonts fonts;
    build(fonts.font16, 16, load_fonts(directory, files16, 16));
    build(fonts.font14, 14, load_fonts(directory, files14, 14));
    build(fonts.font8, 8, load_fonts(directory, files8, 8));
    return fonts;
}

}  // namespace machine::bios
