#include "host/cp437.h"

#include <string_view>

namespace host {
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

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) { return glyphs[ch]; }

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace host
