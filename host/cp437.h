#pragma once
// Code page 437, the PC's character set, as Unicode.
#include <cstdint>
#include <string>

#include "machine/cp437.h"

namespace host {

// The Unicode code point of a code page 437 character (the table lives with
// the machine, whose ROM fonts are built from it).
inline char32_t cp437_to_unicode(uint8_t ch) { return machine::cp437_to_unicode(ch); }
// UTF-8 of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace host
