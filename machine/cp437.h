#pragma once
// Code page 437, the PC's character set, as Unicode.
#include <cstdint>

namespace machine {

// The Unicode code point of a code page 437 character. Character 0 shows as
// a blank and FFh is the no-break space.
char32_t cp437_to_unicode(uint8_t ch);

}  // namespace machine
