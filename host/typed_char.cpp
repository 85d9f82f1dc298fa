#include "host/typed_char.h"

#include "host/cp437.h"

namespace host {
namespace {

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

std::optional<machine::Key> typed_char_key(char32_t c) {
    if (c >= 32 && c <= 126) return machine::bios_key(static_cast<char>(c), machine::Shift::none);
    if (c < 0x80) return std::nullopt;
    // Code page 437 characters 80h..FEh; FFh is the no-break space.
    for (int code = 0x80; code <= 0xFF; ++code)
        if (cp437_to_unicode(static_cast<uint8_t>(code)) == c) return machine::Key{static_cast<uint8_t>(code), 0};
    return std::nullopt;
}

std::vector<char32_t> decode_utf8(std::string_view text) {
    std::vector<char32_t> out;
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

}  // namespace host
