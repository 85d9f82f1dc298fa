#pragma once
// Code page 437, the PC's character set, as Unicode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace machine {

// The Unicode code point of a code page 437 character. Character 0 shows as
// a blank and FFh is the no-break space.
char32_t cp437_to_unicode(uint8_t ch);

// The code page 437 character of a code point: ASCII 32..126 as itself and
// the characters 80h..FEh; nothing for the rest (control pictures included).
std::optional<uint8_t> unicode_to_cp437(char32_t c);

// The code points of UTF-8 text; a malformed sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);

// A host's UTF-8 text (a file name) as code page 437 characters, one a code
// point; `stand_in` for what the code page cannot show.
std::string utf8_to_cp437(std::string_view text, char stand_in = '?');

}  // namespace machine
