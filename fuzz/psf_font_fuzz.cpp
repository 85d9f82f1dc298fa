// The console font parser on arbitrary bytes: every glyph and code point it
// reports must lie inside what it parsed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/bios/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto font = machine::bios::parse_psf(std::span<const uint8_t>(data, size));
    if (!font) return 0;
    for (const auto& [code_point, glyph] : font->unicode) {
        auto rows = font->glyph(glyph);
        volatile uint8_t sink = rows.empty() ? 0 : rows.back();
        (void)sink;
        (void)font->glyph_for(code_point);
    }
    return 0;
}
