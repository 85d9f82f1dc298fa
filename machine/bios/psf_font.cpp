/*
 * Turns the bytes of a console font into a PsfFont and looks up glyphs in it. parse_psf tells the
 * two versions apart by their first bytes; the version's parser checks the sizes, copies the
 * bitmaps and then reads the Unicode table behind them. The tables add pairs in file order, and
 * parse_psf sorts them and drops repeats at the end, which the binary search in glyph_for depends
 * on.
 */
#include "machine/bios/psf_font.h"

#include <algorithm>

namespace machine::bios {
namespace {

// Together these hold the bitmaps to 4096 * 64 * 4 bytes, 1 MB, and keep the 32-bit size products
// in the parsers from overflowing.
constexpr uint32_t max_glyphs = 4096;
constexpr uint32_t max_width = 32;
constexpr uint32_t max_height = 64;

constexpr uint8_t psf1_magic[2] = {0x36, 0x04};
constexpr uint8_t psf1_mode_512 = 0x01;
constexpr uint8_t psf1_mode_table = 0x02 | 0x04;
constexpr uint16_t psf1_separator = 0xFFFF;
constexpr uint16_t psf1_sequence = 0xFFFE;

constexpr uint8_t psf2_magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t psf2_header_size = 32;
constexpr uint32_t psf2_flag_table = 0x01;
constexpr uint8_t psf2_separator = 0xFF;
constexpr uint8_t psf2_sequence = 0xFE;

uint32_t u32_at(std::span<const uint8_t> data, std::size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

// Copies the glyph bitmaps when they lie inside the data; false otherwise.
bool take_glyphs(std::span<const uint8_t> data, std::size_t at, PsfFont& font) {
    uint64_t bytes = uint64_t{font.glyph_count} * font.height * font.bytes_per_row;
    // The offset is tested first, because data.size() - at would wrap round if it lay past the
    // end.
    if (at > data.size() || bytes > data.size() - at) return false;
    font.glyphs.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    return true;
}

bool sane_size(uint32_t width, uint32_t height, uint32_t count) {
    return width >= 1 && width <= max_width && height >= 1 && height <= max_height && count >= 1 &&
           count <= max_glyphs;
}

// PSF1 table: for each glyph, 16-bit code points up to FFFFh; FFFEh starts
// the glyph's combining sequences, which are skipped.
void read_psf1_table(std::span<const uint8_t> table, PsfFont& font) {
    uint32_t glyph = 0;
    bool in_sequence = false;
    // Both bytes of a value must be present, so an odd last byte is ignored. Entries past the last
    // glyph are not read.
    for (std::size_t at = 0; at + 1 < table.size() && glyph < font.glyph_count; at += 2) {
        uint16_t value = static_cast<uint16_t>(table[at] | table[at + 1] << 8);
        if (value == psf1_separator) {
            ++glyph;
            // A sequence ends with its glyph, so the next glyph's single code points count again.
            in_sequence = false;
        } else if (value == psf1_sequence) {
            in_sequence = true;
        } else if (!in_sequence) {
            font.unicode.emplace_back(value, glyph);
        }
    }
}

// One UTF-8 character at `at`; nothing (and one byte consumed) when malformed.
std::optional<char32_t> next_utf8(std::span<const uint8_t> bytes, std::size_t& at) {
    // The caller makes sure that `at` lies inside the data.
    uint8_t lead = bytes[at++];
    if (lead < 0x80) return lead;
    // How many bytes follow the lead byte; -1 marks one that cannot start a character, 80h-BFh or
    // F8h and up.
    int extra = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || bytes.size() - at < static_cast<std::size_t>(extra)) return std::nullopt;
    // The mask keeps the lead byte's own bits: 1Fh, 0Fh or 07h for one, two or three following
    // bytes. E2h 94h 80h starts with 2, becomes 94h and ends as 2500h.
    char32_t cp = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        uint8_t b = bytes[at + static_cast<std::size_t>(i)];
        // `at` still stands just behind the lead byte, so reading resumes there and a separator
        // that cut the character short is still counted.
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (b & 0x3F);
    }
    at += static_cast<std::size_t>(extra);
    return cp;
}

// PSF2 table: for each glyph, UTF-8 code points up to FFh; FEh starts the
// combining sequences, which are skipped.
void read_psf2_table(std::span<const uint8_t> table, PsfFont& font) {
    uint32_t glyph = 0;
    bool in_sequence = false;
    std::size_t at = 0;
    while (at < table.size() && glyph < font.glyph_count) {
        uint8_t b = table[at];
        if (b == psf2_separator) {
            ++at;
            ++glyph;
            in_sequence = false;
        } else if (b == psf2_sequence) {
            ++at;
            in_sequence = true;
        } else if (auto cp = next_utf8(table, at); cp && !in_sequence) {
            // Characters within a sequence are decoded as well, to step over them, but not
            // recorded.
            font.unicode.emplace_back(*cp, glyph);
        }
    }
}

// Reads the four header bytes unchecked; parse_psf has made sure they are there.
std::optional<PsfFont> parse_psf1(std::span<const uint8_t> data) {
    PsfFont font;
    font.width = 8;
    font.bytes_per_row = 1;
    font.height = data[3];
    font.glyph_count = (data[2] & psf1_mode_512) ? 512 : 256;
    if (!sane_size(font.width, font.height, font.glyph_count) || !take_glyphs(data, 4, font)) return std::nullopt;
    // The table starts where the bitmaps end, so take_glyphs must have filled font.glyphs first.
    if (data[2] & psf1_mode_table) read_psf1_table(data.subspan(4 + font.glyphs.size()), font);
    return font;
}

std::optional<PsfFont> parse_psf2(std::span<const uint8_t> data) {
    if (data.size() < psf2_header_size) return std::nullopt;
    uint32_t header_size = u32_at(data, 8);
    uint32_t flags = u32_at(data, 12);
    PsfFont font;
    font.glyph_count = u32_at(data, 16);
    uint32_t glyph_size = u32_at(data, 20);
    font.height = u32_at(data, 24);
    font.width = u32_at(data, 28);
    if (header_size < psf2_header_size || !sane_size(font.width, font.height, font.glyph_count))
        return std::nullopt;
    // Rows are padded to whole bytes: a width of 12 takes (12 + 7) / 8 = 2.
    font.bytes_per_row = (font.width + 7) / 8;
    // The glyph size in the header must agree with the one worked out here. Bitmaps start at the
    // header's stated size, which may exceed 32.
    if (glyph_size != font.height * font.bytes_per_row || !take_glyphs(data, header_size, font)) return std::nullopt;
    if (flags & psf2_flag_table) read_psf2_table(data.subspan(header_size + font.glyphs.size()), font);
    return font;
}

}  // namespace

std::optional<PsfFont> parse_psf(std::span<const uint8_t> data) {
    std::optional<PsfFont> font;
    if (data.size() >= 4 && data[0] == psf1_magic[0] && data[1] == psf1_magic[1])
        font = parse_psf1(data);
    else if (data.size() >= 4 && std::equal(psf2_magic, psf2_magic + 4, data.begin()))
        font = parse_psf2(data);
    if (!font) return std::nullopt;
    // The first glyph that lists a code point keeps it.
    std::stable_sort(font->unicode.begin(), font->unicode.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Removing repeats works only on sorted pairs, and the stable sort has left the earliest glyph
    // in front.
    font->unicode.erase(std::unique(font->unicode.begin(), font->unicode.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        font->unicode.end());
    return font;
}

std::optional<uint32_t> PsfFont::glyph_for(char32_t code_point) const {
    auto found = std::lower_bound(unicode.begin(), unicode.end(), code_point,
                                  [](const auto& entry, char32_t cp) { return entry.first < cp; });
    if (found == unicode.end() || found->first != code_point) return std::nullopt;
    return found->second;
}

std::span<const uint8_t> PsfFont::glyph(uint32_t index) const {
    std::size_t size = static_cast<std::size_t>(height) * bytes_per_row;
    // A size of 0 is refused before the division, and dividing the stored bytes covers a font
    // whose glyph_count promises more than it holds.
    if (index >= glyph_count || size == 0 || glyphs.size() / size <= index) return {};
    return std::span<const uint8_t>(glyphs).subspan(index * size, size);
}

}  // namespace machine::bios
