/*
 * Gives typed code points their BIOS key form and copies the machine's decoded UTF-8 into a
 * vector.
 */
#include "host/typed_char.h"

#include "host/cp437.h"

namespace host {

std::optional<machine::Key> typed_char_key(char32_t c) {
    // ASCII is settled here; whatever the next test accepts gets scan code 0.
    if (c >= 32 && c <= 126) return machine::bios_key(static_cast<char>(c), machine::Shift::none);
    if (auto code = machine::unicode_to_cp437(c)) return machine::Key{*code, 0};
    return std::nullopt;
}

std::vector<char32_t> decode_utf8(std::string_view text) {
    const std::u32string decoded = machine::decode_utf8(text);
    return {decoded.begin(), decoded.end()};
}

}  // namespace host
