#include "engine/display/video_mode.h"

#include "engine/base/engine_state.h"
#include "engine/display/conversion/colour_match.h"
#include "engine/display/display_state.h"
#include "engine/display/hw/hercules.h"
#include "engine/display/hw/video_bios.h"
#include "engine/display/mode_table.h"

namespace engine {
namespace {

int switch_mode(int16_t adapter, int16_t mode) {
    if (adapter == hercules_adapter) {
        hw::hercules_graphics_on();
        return 1;
    }
    // A row without a mode of its own (the high-colour modes are the VESA
    // column's alone) would only set some other mode.
    if (!row_names_mode(adapter, mode)) return 0;
    const ModeRow& row = *mode_row(adapter, mode);
    const uint16_t ax = hw::bios_set_mode(static_cast<uint8_t>(row.bios_function), static_cast<uint8_t>(row.bios_mode),
                                          static_cast<uint16_t>(row.bx));
    if (adapter == vesa_adapter && row.bios_function == hw::vesa_function && ax != hw::vesa_success) return 0;
    return 1;
}

}  // namespace

int set_video_mode(int16_t adapter, int16_t mode) {
    engine_state().current_mode = mode;
    const int set = switch_mode(adapter, mode);
    // A mode switch puts the adapter back to bank 0 behind the cache's back.
    display_state().banks.current = -1;
    invalidate_colour_match_table();
    return set;
}

void describe_screen(const JobContext& job, ScreenHeader& screen) {
    const ScreenSize size = mode_screen(job.adapter, job.mode);
    screen.width = size.width;
    screen.height = size.height;
    screen.bits_per_pixel = size.depth;
}

}  // namespace engine
