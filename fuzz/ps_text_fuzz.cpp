// Arbitrary QV_PSTEXT command strings through the text page's switch parser
// and colour conversion; whatever the string, the text stays within its 125
// characters, the names within theirs and every channel within 0..255.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/print/ps_text.h"

namespace {

constexpr std::size_t longest_input = 300;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

bool is_channel(int16_t c) { return c >= 0 && c <= 255; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > longest_input) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    engine::TextJob job;
    engine::parse_text_switches(job, text);
    check(job.text_length >= -1 && job.text_length <= static_cast<int16_t>(engine::max_text_length));
    check(job.font_name.view().size() <= 63 && job.output_name.view().size() <= 63);

    const engine::TextRgb rgb = engine::text_rgb(job);
    check(is_channel(rgb.red) && is_channel(rgb.green) && is_channel(rgb.blue));
    return 0;
}
