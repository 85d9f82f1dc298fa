#include "engine/display/adapter_detection.h"

#include <algorithm>

#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "machine/machine.h"

namespace engine {
namespace {

constexpr int16_t ati_chipset = 3;

// 256 KB -> 1, 512 KB -> 2, 1 MB and more -> 3.
uint8_t memory_class(uint32_t kb) { return kb >= 1024 ? 3 : kb >= 512 ? 2 : 1; }

struct Finding {
    int16_t chipset;
    uint8_t memory_code;
};

// The code of the first probe that answers on this super-VGA, and the memory
// it reports. Most probes read the memory size; some report a fixed value or
// can tell 512 KB at most.
Finding probe_chain(const machine::VideoConfig& video) {
    const uint8_t by_size = memory_class(video.memory_kb);
    const auto at_most_512 = static_cast<uint8_t>(std::min<int>(by_size, 2));
    switch (video.chipset) {
        case 0: case 5: case 7: case 8: case 9: case 13: case 14: return {static_cast<int16_t>(video.chipset), by_size};
        case 1: case 12: return {static_cast<int16_t>(video.chipset), at_most_512};
        // The ATI probe does not answer for a 256 KB board; no later probe does either.
        case ati_chipset: return by_size >= 2 ? Finding{ati_chipset, by_size} : Finding{no_chipset, 0};
        case 2: case 4: return {static_cast<int16_t>(video.chipset), 1};
        case 10: case 11: return {static_cast<int16_t>(video.chipset), 0};
        case 144: return {144, 2};
        case 145: return {145, static_cast<uint8_t>(by_size == 3 ? 3 : 2)};
        case 146: return {146, 3};
        case 147: case 148: case 149: return {static_cast<int16_t>(video.chipset), 0};
        default: return {no_chipset, 0};
    }
}

}  // namespace

AdapterFamily identify_adapters() {
    switch (machine::pc().video_config().family) {
        case machine::VideoFamily::none: return {};
        case machine::VideoFamily::mda: return {adapter_mda, display_monochrome, 0, 0};
        case machine::VideoFamily::cga: return {adapter_cga, display_cga_colour, 0, 0};
        case machine::VideoFamily::ega: return {adapter_ega, display_ega_colour, 0, 0};
        case machine::VideoFamily::mcga: return {adapter_mcga, display_analog_colour, 0, 0};
        case machine::VideoFamily::vga:
        case machine::VideoFamily::svga: return {adapter_vga, display_analog_colour, 0, 0};
        case machine::VideoFamily::herc: return {adapter_hercules, display_monochrome, 0, 0};
    }
    return {};
}

int16_t detect_chipset() {
    DetectionState& detection = display_state().detection;
    if (!detection.ran) {
        display_state().banks.routine = -1;
        display_state().banks.current = 0;
        const machine::VideoConfig& video = machine::pc().video_config();
        const Finding finding = video.family == machine::VideoFamily::svga ? probe_chain(video) : Finding{no_chipset, 0};
        detection = DetectionState{true, finding.chipset, finding.memory_code};
    }
    select_bank_routine(detection.chipset);
    return detection.chipset;
}

uint8_t video_memory_code() { return display_state().detection.memory_code; }

}  // namespace engine
