/*
 * Programs the CRT and attribute controllers and polls the retrace bit, relative to a CRTC base
 * port the caller passes in; the setters write at once, so timing a change takes a separate wait
 * call.
 */
#include "engine/display/hw/crtc.h"

#include "engine/display/hw/bios_data.h"
#include "engine/display/hw/ports.h"

namespace engine::hw {
namespace {

constexpr uint8_t vertical_retrace = 0x08;
constexpr long longest_retrace_wait = 1L << 20;
constexpr uint8_t crtc_preset_row_scan = 0x08;
constexpr uint8_t crtc_start_high = 0x0C;
constexpr uint8_t crtc_start_low = 0x0D;
constexpr uint8_t crtc_offset = 0x13;
// Register 13h (horizontal pixel panning) with the palette address source bit.
constexpr uint8_t attribute_pixel_panning = 0x33;

// The port follows the CRTC base: 03D4h gives 03DAh, 03B4h gives 03BAh.
uint16_t input_status(uint16_t crtc) { return static_cast<uint16_t>(crtc + 6); }

// Tests the level and not the edge, so waiting for the start while already inside a retrace
// returns at once; catching a fresh one takes an end wait first. The caller is not told when the
// reads ran out.
void wait_retrace(uint16_t crtc, bool in_retrace) {
    for (long reads = 0; reads < longest_retrace_wait; ++reads) {
        const bool retrace = (in_port(input_status(crtc)) & vertical_retrace) != 0;
        if (retrace == in_retrace) return;
    }
}

}  // namespace

uint16_t crtc_port() { return bda_word(bda_crtc_port); }

void wait_retrace_start(uint16_t crtc) { wait_retrace(crtc, true); }
void wait_retrace_end(uint16_t crtc) { wait_retrace(crtc, false); }

void set_start_address(uint16_t crtc, uint16_t address) {
    write_indexed(crtc, crtc_start_high, static_cast<uint8_t>(address >> 8));
    write_indexed(crtc, crtc_start_low, static_cast<uint8_t>(address));
}

void set_row_offset(uint16_t crtc, uint8_t words_per_row) { write_indexed(crtc, crtc_offset, words_per_row); }

void reset_fine_scroll(uint16_t crtc) {
    write_indexed(crtc, crtc_preset_row_scan, 0);
    in_port(input_status(crtc));  // the attribute controller expects an index next
    out_port(attribute_index, attribute_pixel_panning);
    out_port(attribute_index, 8);
}

}  // namespace engine::hw
