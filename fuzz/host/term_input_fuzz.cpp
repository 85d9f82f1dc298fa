// Whatever a terminal sends: its bytes as characters through the key
// decoder (an invalid UTF-8 byte standing for the end of a burst), and as
// replies to the graphics query.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/term_graphics.h"
#include "host/term_keys.h"
#include "host/typed_char.h"

namespace {

constexpr std::size_t longest_input = 4096;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > longest_input) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    host::TermKeyDecoder decoder;
    std::size_t keys = 0;
    std::size_t events = 0;
    for (char32_t c : host::decode_utf8(bytes)) {
        ++events;
        if (c == 0xFFFD)
            decoder.flush();
        else
            decoder.character(c);
        keys += decoder.take_keys().size();
    }
    decoder.flush();
    keys += decoder.take_keys().size();
    check(!decoder.pending());
    // No input makes more than two keys (Esc and the key after it).
    check(keys <= 2 * events + 1);

    host::graphics_from_replies(bytes);
    return 0;
}
