/*
 * Prepares the screen for a view job and returns 1, or 0 with the cause in the job's result.
 * prepare_screen keeps a fixed order: text is copied before the mode switch, geometry is described
 * before the palette is chosen, and the palette is in the ScreenHeader before the background fill,
 * the colour match or the overlay reads it. The VESA layout and the text writer's buffer live in
 * the shared display state, where the buffer stays until release_text_writer_buffer frees it.
 */
#include "engine/display/screen_setup.h"

#include "engine/base/blocks.h"
#include "engine/base/result_codes.h"
#include "engine/display/banks.h"
#include "engine/display/conversion/colour_match.h"
#include "engine/display/display_state.h"
#include "engine/display/hw/video_bios.h"
#include "engine/display/mode_table.h"
#include "engine/display/row_writers.h"
#include "engine/display/screen_palette.h"
#include "engine/display/text_overlay.h"
#include "engine/display/video_mode.h"

namespace engine {
namespace {

constexpr uint32_t text_writer_buffer_size = 576;

int fail(JobContext& job, ResultCode code) {
    job.result = code;
    return 0;
}

// Window granularity, pixel layout and scan line length of the VESA mode.
void take_vesa_layout(const JobContext& job) {
    BankState& banks = display_state().banks;
    // -1 stays in place on both early returns, so a line length left by an earlier VESA mode is
    // not taken for this one's.
    banks.vesa_bytes_per_line = -1;
    if (job.adapter != vesa_adapter || !is_super_vga_mode(job.mode)) return;
    const ModeRow* row = mode_row(vesa_adapter, job.mode);
    hw::VesaModeInfo info{};
    if (!row || !hw::bios_vesa_mode_info(static_cast<uint16_t>(row->bx), &info)) return;
    // The number of granularity steps in 64 KB: 4 KB gives 16, 64 KB gives 1. A reported 0 counts
    // as a multiplier of 1, which avoids a division by zero.
    banks.vesa_multiplier = static_cast<uint16_t>(info.granularity_kb == 0 ? 1 : 64 / info.granularity_kb);
    const bool red_first = info.red_position == 0 && info.green_position == 8 && info.blue_position == 16;
    banks.vesa_blue_first = red_first ? 0 : 1;
    banks.vesa_bytes_per_line = static_cast<int16_t>(info.bytes_per_line);
}

// describe_screen overwrites width and height with the mode's, so a memory image written size to
// size gets back the values that stood in the header before. The depth still comes from the mode.
void describe_geometry(const JobContext& job, ScreenHeader& screen) {
    const bool memory_image_size_to_size = job.mem_mode == mem_write_image && job.scale_mode == scale_size_to_size;
    const int16_t width = screen.width;
    const int16_t height = screen.height;
    describe_screen(job, screen);
    if (memory_image_size_to_size) {
        screen.width = width;
        screen.height = height;
    }
    screen.fixed_palette = job.palette_mode == palette_of_picture ? 0 : 1;
}

}  // namespace

bool fill_screen_background(const JobContext& job, const ScreenHeader& screen) {
    const int width = screen.width;
    if (width <= 0 || screen.height <= 0) return true;
    BlockBuffer line = block_buffer(static_cast<uint32_t>(width) * 3);
    if (!line) return false;
    const std::size_t at = static_cast<std::size_t>(background_entry(job.back_color)) * 3;
    const uint8_t red = screen.palette[at];
    const uint8_t green = screen.palette[at + 1];
    const uint8_t blue = screen.palette[at + 2];
    const bool fifteen_bit = is_15_bit_mode(job.mode);
    // The top five bits of each part, stored low byte first: 255, 128, 0 gives 31, 16, 0, the word
    // 7E00 hex, and so the bytes 00 and 7E.
    const auto word = static_cast<uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
    for (int x = 0; x < width; ++x) {
        uint8_t* pixel = line.get() + (fifteen_bit ? 2 : 3) * x;
        if (fifteen_bit) {
            pixel[0] = static_cast<uint8_t>(word);
            pixel[1] = static_cast<uint8_t>(word >> 8);
        } else {
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
        }
    }
    reset_bank_selection();
    const std::span<const uint8_t> pixels(line.get(), static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < screen.height; ++y) {
        const RowRun run{static_cast<int16_t>(y), 0, static_cast<int16_t>(width - 1)};
        if (fifteen_bit)
            write_row_15(run, pixels, width);
        else
            write_row_24(run, pixels, width);
    }
    return true;
}

int prepare_screen(JobContext& job, const ImageHeader& image, ScreenHeader& screen) {
    BlockBuffer saved_text;
    if (job.text_overlay) {
        // Has to come before the mode switch, which gives the video memory over to graphics.
        saved_text = save_text_screen(job);
        if (!saved_text) return fail(job, rc_memory);
    }
    if (job.set_mode && !set_video_mode(job.adapter, job.mode)) return fail(job, rc_mode);
    take_vesa_layout(job);
    describe_geometry(job, screen);
    if (!set_up_palette(job, image, screen)) return fail(job, rc_memory);
    if (job.set_mode) {
        // A palette's colours are matched at once; a direct-colour screen is
        // filled with its background. The Hercules screen has neither.
        const ModePalette colours = mode_palette(job.mode);
        if (colours == ModePalette::direct) {
            // Background 0 needs no fill here; the screen stays as the mode switch left it.
            if (job.back_color > 0 && !fill_screen_background(job, screen)) return fail(job, rc_memory);
        } else if (!is_hercules_mode(job.mode)) {
            build_colour_match_table(screen);
        }
    }
    if (screen.bits_per_pixel == 4) {
        // Must exist before the overlay is drawn: in planar modes the text writer draws nothing
        // without it.
        display_state().text_writer_buffer = block_buffer(text_writer_buffer_size);
        if (!display_state().text_writer_buffer) return fail(job, rc_memory);
    }
    if (job.text_overlay) draw_text_screen(job, screen, std::move(saved_text));
    return 1;
}

std::span<uint8_t> text_writer_buffer() {
    uint8_t* buffer = display_state().text_writer_buffer.get();
    return buffer ? std::span<uint8_t>(buffer, text_writer_buffer_size) : std::span<uint8_t>{};
}

void release_text_writer_buffer() { display_state().text_writer_buffer.reset(); }

}  // namespace engine
