/*
 * Turns the configured video hardware into an adapter family and, for a super-VGA, into a chipset
 * code with a memory class. The family is worked out afresh on every call, while the chipset
 * result stays in the display state after the first detection. Detection also selects the bank
 * routine that banked video access uses. The memory code is read from that kept result, so
 * detect_chipset has to run before it says something about the hardware.
 */
#include "engine/display/adapter_detection.h"

#include <algorithm>

#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "engine/display/hw/configured_adapter.h"

namespace engine {
namespace {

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
    // Caps the class at 2: a 1024 KB board has by_size 3 but gives 2 here.
    const auto at_most_512 = static_cast<uint8_t>(std::min<int>(by_size, 2));
    switch (video.chipset) {
        case chipset_video7: case chipset_trident: case chipset_tseng4000: case chipset_everex_tseng:
        case chipset_chips: case chipset_everex_trident: case chipset_vesa:
            return {static_cast<int16_t>(video.chipset), by_size};
        case chipset_paradise: case chipset_oak: return {static_cast<int16_t>(video.chipset), at_most_512};
        // The ATI probe does not answer for a 256 KB board; no later probe does either.
        case chipset_ati: return by_size >= 2 ? Finding{chipset_ati, by_size} : Finding{no_chipset, 0};
        case chipset_tseng3000: case chipset_sequencer_bank: return {static_cast<int16_t>(video.chipset), 1};
        case chipset_ahead_a: case chipset_ahead_b: return {static_cast<int16_t>(video.chipset), 0};
        case chipset_bios_bf03: return {chipset_bios_bf03, 2};
        // A floor instead of a cap: 256 KB and 512 KB both give 2, and 1 MB gives 3.
        case chipset_xga: return {chipset_xga, static_cast<uint8_t>(by_size == 3 ? 3 : 2)};
        case chipset_c000_registers: return {chipset_c000_registers, 3};
        case chipset_interrupt_7f: case chipset_sequencer_05: case chipset_bios_6a00:
            return {static_cast<int16_t>(video.chipset), 0};
        default: return {no_chipset, 0};
    }
}

}  // namespace

AdapterFamily identify_adapters() {
    switch (hw::configured_video().family) {
        case machine::VideoFamily::none: return {};
        case machine::VideoFamily::mda: return {adapter_mda, display_monochrome, 0, 0};
        case machine::VideoFamily::cga: return {adapter_cga, display_cga_colour, 0, 0};
        case machine::VideoFamily::ega: return {adapter_ega, display_ega_colour, 0, 0};
        case machine::VideoFamily::mcga: return {adapter_mcga, display_analog_colour, 0, 0};
        case machine::VideoFamily::vga:
        // A super-VGA counts as a plain VGA at this level; detect_chipset is what tells the two
        // apart.
        case machine::VideoFamily::svga: return {adapter_vga, display_analog_colour, 0, 0};
        case machine::VideoFamily::herc: return {adapter_hercules, display_monochrome, 0, 0};
    }
    return {};
}

int16_t detect_chipset() {
    DetectionState& detection = display_state().detection;
    if (!detection.ran) {
        // Cleared before the selection below, which leaves the old routine in force when the new
        // code has none of its own.
        display_state().banks.routine = -1;
        display_state().banks.current = 0;
        const machine::VideoConfig& video = hw::configured_video();
        const Finding finding = video.family == machine::VideoFamily::svga ? probe_chain(video) : Finding{no_chipset, 0};
        detection = DetectionState{true, finding.chipset, finding.memory_code};
    }
    // Runs on later calls too and drops the cached bank, so the next set_bank goes through to the
    // hardware routine.
    select_bank_routine(detection.chipset);
    return detection.chipset;
}

uint8_t video_memory_code() { return display_state().detection.memory_code; }

}  // namespace engine
