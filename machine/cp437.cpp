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

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) { return glyphs[ch]; }

}  // namespace machine
