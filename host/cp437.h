#pragma once
// Code page 437, the PC's character set, as Unicode.
#include <cstdint>
#include <string>

namespace host {

// The Unicode code point of a code page 437 character.
char32_t cp437_to_unicode(uint8_t ch);
// UTF-8 of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace host
