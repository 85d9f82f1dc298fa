/*
 * Sets up a page larger than the visible screen and shows a chosen part of it. set_logical_page
 * derives text columns and rows from the pixel size, for the BIOS and the CRTC; set_display_start
 * then moves the view.
 */
#include "engine/display/panning.h"

#include "engine/display/hw/bios_data.h"
#include "engine/display/hw/crtc.h"

namespace engine {
namespace {

constexpr uint8_t monochrome_text_mode = 7;

}  // namespace

void set_logical_page(int16_t width, int16_t height) {
    const int character_width = hw::bda_byte(hw::bda_video_mode) == monochrome_text_mode ? 9 : 8;
    const int columns = width / character_width;
    const int character_height = hw::bda_byte(hw::bda_character_height);
    // A BIOS data area without a character height leaves the rows alone.
    const int rows = character_height > 0 ? height / character_height - 1 : hw::bda_byte(hw::bda_rows_minus_one);
    hw::set_bda_byte(hw::bda_columns, static_cast<uint8_t>(columns));
    hw::set_bda_byte(hw::bda_rows_minus_one, static_cast<uint8_t>(rows));
    hw::set_bda_word(hw::bda_page_size, static_cast<uint16_t>((rows + 1) * columns));
    // The register counts two-byte units: 800 pixels give 100 columns, 100 bytes per row, so 50.
    hw::set_row_offset(hw::crtc_port(), static_cast<uint8_t>(columns / 2));
}

void set_display_start(int16_t x, int16_t y, int16_t bytes_per_row) {
    const auto start = static_cast<uint16_t>(y * bytes_per_row + x / 8);
    const uint16_t crtc = hw::crtc_port();
    hw::wait_retrace_start(crtc);
    // Waiting out the retrace leaves a full frame before the next one takes up the address.
    hw::wait_retrace_end(crtc);
    hw::set_start_address(crtc, start);
    hw::wait_retrace_start(crtc);
    hw::reset_fine_scroll(crtc);
}

}  // namespace engine
