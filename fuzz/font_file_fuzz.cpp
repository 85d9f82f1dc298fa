// Arbitrary bytes as a font file: loaded for a mode, fitted to its cell or
// used at its own size, then a line of every code drawn with it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/display/font/font.h"
#include "engine/display/text_writer.h"
#include "engine/display/video_mode.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int16_t vesa_adapter = 14;
constexpr int16_t mode = 41;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    static const bool mode_set = engine::set_video_mode(vesa_adapter, mode) != 0;
    (void)mode_set;
    const std::string name = machine.write(data, size, "F.FNT");
    std::array<uint8_t, 256> codes{};
    for (std::size_t c = 0; c < codes.size(); ++c) codes[c] = static_cast<uint8_t>(c);
    for (bool native : {false, true}) {
        int16_t result = 0;
        if (engine::load_font(mode, name, result, native)) {
            engine::draw_text(codes.data(), 15, 1, 0, 1, mode, 256);
            engine::draw_text(codes.data() + 100, 14, 0, 7, 20, mode, 90);
        }
        engine::release_font();
    }
    return 0;
}
