#include "machine/cp437.h"

#include <string_view>

namespace machine {
namespace {

// Row n holds characters n0h to nFh. Character 0 shows as a blank and FFh is
// the no-break space.
constexpr std::u32string_view glyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"  // 0x
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"  // 1x
    U" !\"#$%&'()*+,-./"  // 2x
    U"0123456789:;<=>?"  // 3x
    U"@ABCDEFGHIJKLMNO"  // 4x
    U"PQRSTUVWXYZ[\\]^_"  // 5x
    U"`abcdefghijklmno"  // 6x
    U"pqrstuvwxyz{|}~⌂"  // 7x
    U"ÇüéâäàåçêëèïîìÄÅ"  // 8x
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"  // 9x
    U"áíóúñÑªº¿⌐¬½¼¡«»"  // Ax
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"  // Bx
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"  // Cx
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"  // Dx
    U"αßΓπΣσµτΦΘΩδ∞φε∩"  // Ex
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ "  // Fx
    ;

static_assert(glyphs.size() == 256);

constexpr char32_t replacement = 0xFFFD;

// Length of the UTF-8 sequence a lead byte starts, 0 if it starts none.
int sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) { return glyphs[ch]; }

std::optional<uint8_t> unicode_to_cp437(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<uint8_t>(c);
    if (c < 0x80) return std::nullopt;
    // FFh is the no-break space, which a name shows as a blank.
    for (int code = 0x80; code <= 0xFF; ++code)
        if (glyphs[code] == c) return static_cast<uint8_t>(code);
    return std::nullopt;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    std::size_t at = 0;
    while (at < text.size()) {
        auto lead = static_cast<unsigned char>(text[at]);
        int length = sequence_length(lead);
        if (length == 0 || at + length > text.size()) {
            out.push_back(replacement);
            ++at;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int i = 1; i < length; ++i) {
            auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong three- and four-byte forms, surrogates and values past U+10FFFF.
        if (valid && ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                      (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(replacement);
            ++at;
            continue;
        }
        out.push_back(c);
        at += length;
    }
    return out;
}

std::string utf8_to_cp437(std::string_view text, char stand_in) {
    std::string out;
    for (char32_t c : decode_utf8(text)) {
        const std::optional<uint8_t> shown = unicode_to_cp437(c);
        out += shown ? static_cast<char>(*shown) : stand_in;
    }
    return out;
}

}  // namespace machine
