/*
 * Builds the three ROM fonts by looking up each code page 437 character in a list of console
 * fonts. For each height, load_fonts reads and parses the files in list order, and build takes
 * every character from the first font that can supply it, so the order of the names decides which
 * design wins.
 */
#include "machine/bios/rom_fonts.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "machine/bios/gzip_file.h"
#include "machine/bios/psf_font.h"
#include "machine/bios/rom_font_files.h"
#include "machine/cp437.h"

namespace machine::bios {
namespace {

// No console font file comes near this.
constexpr std::size_t font_file_limit = 1 << 20;

std::vector<PsfFont> load_fonts(const std::filesystem::path& directory, std::initializer_list<const char*> names,
                                uint32_t height, std::vector<std::string>* unusable) {
    std::vector<PsfFont> fonts;
    for (const char* name : names) {
        const std::string path = (directory / name).string();
        auto bytes = read_gzip_file(path, font_file_limit);
        auto font = bytes ? parse_psf(*bytes) : std::nullopt;
        // build reads `height` rows from every glyph, so a font of another height must not get
        // through.
        if (font && font->height == height)
            fonts.push_back(std::move(*font));
        else if (unusable)
            unusable->push_back(path);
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
            // A glyph without bitmap data counts as missing, and the next font is tried.
            if (glyph.empty()) continue;
            // Taking the first byte of each row drops columns past the eighth. Character 65 of the
            // 16-line font fills bytes 1040-1055.
            for (uint32_t row = 0; row < height; ++row)
                out[static_cast<std::size_t>(code) * height + row] = glyph[row * font.bytes_per_row];
            break;
        }
    }
}

}  // namespace

RomFonts load_rom_fonts(const std::filesystem::path& directory, std::vector<std::string>* unusable) {
    RomFonts fonts;
    build(fonts.font16, 16, load_fonts(directory, rom_font_files16, 16, unusable));
    build(fonts.font14, 14, load_fonts(directory, rom_font_files14, 14, unusable));
    build(fonts.font8, 8, load_fonts(directory, rom_font_files8, 8, unusable));
    return fonts;
}

}  // namespace machine::bios
