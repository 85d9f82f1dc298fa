#pragma once
// A character a person typed, as the keyboard BIOS would deliver it.
#include <optional>
#include <string_view>
#include <vector>

#include "machine/bios_keys.h"

namespace host {

// ASCII 32..126 with the scan code of its key; a character of code page 437
// beyond ASCII (typed on a keyboard that has it) with scan code 0, as the BIOS
// gives a character entered on the numeric pad with Alt. Nothing for anything
// else.
std::optional<machine::Key> typed_char_key(char32_t c);

// The code points of UTF-8 text; a malformed sequence becomes U+FFFD.
std::vector<char32_t> decode_utf8(std::string_view text);

}  // namespace host
