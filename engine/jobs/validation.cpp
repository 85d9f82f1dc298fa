/*
 * Settles a job against the screen first and, once a picture is identified, against that picture.
 * The screen check fixes mode and adapter before anything else, since the screen size, the window
 * limits and the background rule all follow from them. Corrected values are written back into the
 * job, and `job.result` keeps only the last code recorded. Corrections do not stop the checks; the
 * caller decides whether one ends the job.
 */
#include "engine/jobs/validation.h"

#include "engine/base/crop_rule.h"
#include "engine/base/result_codes.h"
#include "engine/display/adapter_report.h"
#include "engine/display/banks.h"
#include "engine/display/mode_table.h"

namespace engine {
namespace {

constexpr int16_t last_chipset_code = last_chipset_with_table;
// A memory image written size to size may be as large as this.
constexpr ModeGeometry virtual_screen = {8000, 11000, 0};
// Being constexpr, this fails to compile if the mode table has no Hercules mode.
constexpr const ModeDescriptor& hercules_screen = *mode_descriptor(hercules_mode);

// Codes 144 and up are adapters recognised without a mode table: no chipset to draw with.
int16_t chipset_for_drawing() {
    const int16_t code = detected_chipset();
    return (code >= 0 && code <= last_chipset_code) ? code : int16_t{no_chipset};
}

// V1 to V7: a mode the job can take and an adapter that can draw it.
void settle_mode_and_adapter(JobContext& job) {
    // Remembered because -1 is overwritten on the next line, and the last step treats a default
    // mode differently from one the job named.
    job.mode_was_unset = job.mode == -1 ? 1 : 0;
    if (job.mode_was_unset) job.mode = default_view_mode;
    if (!view_mode_geometry(job.mode, nullptr)) {
        job.result = rc_mode;
        job.mode = default_view_mode;
    }
    if (job.adapter != -1 && (job.adapter < 0 || job.adapter > last_chipset_code)) {
        job.result = rc_adapter;
        job.adapter = no_chipset;
    }
    if (is_standard_mode(job.mode))
        job.adapter = 0;
    else if (is_hercules_mode(job.mode))
        job.adapter = hercules_adapter;
    // Comes after a standard mode has set the adapter to 0, so a Hercules adapter asked for
    // together with a standard mode does not change that mode.
    if (job.adapter == hercules_adapter) job.mode = hercules_mode;
    // An adapter still at -1 was not given, so the detected one is used; standard modes never need
    // detection.
    if (!is_standard_mode(job.mode) && job.adapter == -1) {
        job.adapter = chipset_for_drawing();
    } else if (is_super_vga_mode(job.mode) && job.adapter != hercules_adapter) {
        select_bank_routine(job.adapter);
    }
    if (job.adapter == no_chipset) {
        if (is_hercules_mode(job.mode)) {
            job.adapter = hercules_adapter;
        } else {
            // Falling back from a mode the job never named is no correction, so only a named mode
            // records the code.
            if (!job.mode_was_unset) job.result = rc_adapter;
            job.mode = fallback_view_mode;
            job.adapter = 0;
        }
    }
}

ModeGeometry screen_geometry(const JobContext& job) {
    ModeGeometry geometry{};
    view_mode_geometry(job.mode, &geometry);
    if (job.adapter == hercules_adapter || is_hercules_mode(job.mode)) {
        geometry.width = hercules_screen.width;
        geometry.height = hercules_screen.height;
    }
    // Tested last so that it overrides the Hercules size too. With no window given, the edges
    // become 7999 and 10999; the screen is later cut to the picture's size.
    if (job.mem_mode == mem_write_image && job.scale_mode == scale_size_to_size) {
        geometry.width = virtual_screen.width;
        geometry.height = virtual_screen.height;
    }
    return geometry;
}

// One edge of the window: `value` when inside 0 .. extent - 1, else `fallback`
// with `code` recorded.
int16_t checked_edge(JobContext& job, int32_t value, int32_t extent, int16_t fallback, ResultCode code) {
    // The range is tested at 32 bits, so the narrowing cannot change the value.
    if (value >= 0 && value < extent) return static_cast<int16_t>(value);
    job.result = code;
    return fallback;
}

// The far edge must also lie beyond the near one.
int16_t checked_far_edge(JobContext& job, int32_t value, int32_t near, int32_t extent, ResultCode code) {
    const auto last = static_cast<int16_t>(extent - 1);
    if (value > near) return checked_edge(job, value, extent, last, code);
    job.result = code;
    return last;
}

// Near edges go first because the far ones are compared with their corrected values. On a 640-wide
// screen, left 700 becomes 0 and right 800 becomes 639, each with its code; a right edge of -1
// becomes 639 silently.
void fill_window(JobContext& job, PixelRect& window, const ModeGeometry& screen) {
    const auto last_col = static_cast<int16_t>(screen.width - 1);
    const auto last_row = static_cast<int16_t>(screen.height - 1);
    window.left = job.win_left = checked_edge(job, job.win_left, screen.width, 0, rc_win_left);
    window.top = job.win_top = checked_edge(job, job.win_top, screen.height, 0, rc_win_top);
    if (job.win_right == -1) job.win_right = last_col;
    window.right = job.win_right = checked_far_edge(job, job.win_right, window.left, screen.width, rc_win_right);
    if (job.win_bottom == -1) job.win_bottom = last_row;
    window.bottom = job.win_bottom = checked_far_edge(job, job.win_bottom, window.top, screen.height, rc_win_bottom);
    window.compute_size();
}

void check_back_color(JobContext& job) {
    // Values from 256 to 511 are valid: `fill_line` subtracts 256 to find their palette entry.
    if (job.back_color < 0 || job.back_color > 511) {
        job.back_color = 0;
        job.result = rc_back_color;
    }
    // Follows the range check, so a bad colour is reported even in a mode that ignores it.
    if (mode_has(job.mode, mode_flag::fixed_background)) job.back_color = 0;
}

}  // namespace

// A null `geometry` just asks whether view jobs take the mode; on false, the caller's record is
// left unchanged.
bool view_mode_geometry(int16_t mode, ModeGeometry* geometry) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    if (!descriptor || !descriptor->has(mode_flag::view)) return false;
    if (geometry) *geometry = ModeGeometry{descriptor->width, descriptor->height, descriptor->depth};
    return true;
}

void validate_screen(JobContext& job, PixelRect& window, ScreenHeader& screen) {
    settle_mode_and_adapter(job);
    const ModeGeometry geometry = screen_geometry(job);
    screen.width = geometry.width;
    screen.height = geometry.height;
    screen.bits_per_pixel = geometry.bits_per_pixel;
    fill_window(job, window, geometry);
    check_back_color(job);
    screen.fixed_palette = job.palette_mode == palette_standard ? 1 : 0;
}

void validate_crop(JobContext& job, const ImageHeader& image) {
    apply_crop_rule(CropEdges::of(job), image, view_crop_rule, job.result);
}

}  // namespace engine
