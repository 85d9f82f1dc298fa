/*
 * Reads the displayed screen back as the rows of a picture. describe_current_screen has to run
 * first: it settles the adapter and its bank routine, fills the header and palette, and stores
 * mode, size and depth in the shared display state. read_screen_row then works from that stored
 * description, not from the header, so rows may be read in any order. It delivers one palette
 * index per pixel, or 8-bit red, green, blue triples for the deeper screens.
 */
#include "engine/display/screen_capture.h"

#include <array>

#include "engine/base/palettes.h"
#include "engine/base/reader.h"
#include "engine/display/adapter_detection.h"
#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "engine/display/hw/hercules.h"
#include "engine/display/hw/video_bios.h"
#include "engine/display/hw/video_memory.h"
#include "engine/display/mode_table.h"
#include "engine/display/screen_layout.h"

namespace engine {
namespace {

constexpr int16_t last_plain_adapter_code = 127;
constexpr std::size_t dac_bytes = 768;
// Bytes of a 1024-pixel planar row in one plane.
constexpr std::size_t widest_plane_row = 128;

template <std::size_t N>
void copy_palette(ImageHeader& header, const std::array<Rgb, N>& colours) {
    for (std::size_t i = 0; i < N; ++i) {
        header.palette[i * 3] = colours[i].red;
        header.palette[i * 3 + 1] = colours[i].green;
        header.palette[i * 3 + 2] = colours[i].blue;
    }
}

void read_back_dac(ImageHeader& header) {
    std::array<uint8_t, dac_bytes> rgb6{};
    // If the BIOS cannot deliver the DAC, the palette stays black as screen_palette filled it.
    if (!hw::bios_read_dac_block(0, 256, rgb6.data())) return;
    for (std::size_t i = 0; i < dac_bytes; ++i) header.palette[i] = dac_to_8bit(rgb6[i]);
}

// The colours of a fixed palette, by the depth of its screen.
void copy_fixed_colours(int16_t depth, ImageHeader& header) {
    if (depth == 1)
        copy_palette(header, mono_palette);
    else if (depth == 2)
        copy_palette(header, cga_palette);
    else
        copy_palette(header, ega_colours);
}

void screen_palette(int16_t mode, ImageHeader& header) {
    header.palette.fill(0);
    const ModePalette colours = mode_palette(mode);
    // Screens coloured through the EGA registers get the fixed table too; the registers themselves
    // are not read back. On 15-bit and 24-bit screens the palette stays zero, as the pixels carry
    // their own colours.
    if (colours == ModePalette::fixed || colours == ModePalette::ega_registers)
        copy_fixed_colours(mode_depth(mode), header);
    else if (!is_15_bit_mode(mode) && !is_24_bit_mode(mode))
        read_back_dac(header);
}

void read_cga_row(int row, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x)
        out[x] = hw::bios_read_pixel(static_cast<uint16_t>(x), static_cast<uint16_t>(row));
}

void read_hercules_row(int row, int width, uint8_t* out) {
    std::array<uint8_t, hw::hercules_bytes_per_row> packed{};
    hw::read_window(hw::mono_segment, hw::hercules_row_offset(row), packed.data(), packed.size());
    // Bit 7 is the leftmost pixel, so column 10 comes from byte 1, bit 5.
    for (int x = 0; x < width; ++x) out[x] = (packed[static_cast<std::size_t>(x / 8)] >> (7 - (x & 7))) & 1;
}

void read_planar_row(int16_t mode, int row, int width, uint8_t* out) {
    const auto bytes = static_cast<std::size_t>(width / 8);
    const uint16_t offset = planar_address(mode, row, 0, width);
    std::array<std::array<uint8_t, widest_plane_row>, 4> planes{};
    // Fetching a whole row of one plane at a time needs just four read map changes per row.
    for (int k = 0; k < 4; ++k) read_plane(offset, k, planes[static_cast<std::size_t>(k)].data(), bytes);
    for (int x = 0; x < width; ++x) {
        const auto at = static_cast<std::size_t>(x / 8);
        const int bit = 7 - (x & 7);
        uint8_t index = 0;
        // Plane k supplies bit k of the index: set bits in planes 0 and 2 give colour 5.
        for (int k = 0; k < 4; ++k) index |= static_cast<uint8_t>(((planes[static_cast<std::size_t>(k)][at] >> bit) & 1) << k);
        out[x] = index;
    }
}

void read_15_bit_row(int row, int width, uint8_t* out) {
    // The words go into the second half of the buffer first.
    uint8_t* words = out + width;
    // The words fill bytes `width` to 3 * width - 1, the end of the output row. Expanding in place
    // works from left to right: pixel x ends at byte 3x + 2, and the next unread word starts at
    // width + 2x + 2, which lies beyond it while x < width.
    read_video(address_15(row, 0, width), words, static_cast<std::size_t>(width) * 2);
    for (int x = 0; x < width; ++x) {
        const int w = words[2 * x] | words[2 * x + 1] << 8;
        // Five bits widen to eight by repeating their top three bits at the bottom, so 31 becomes
        // 255 and 16 becomes 132. Green and blue follow the same pattern.
        out[3 * x] = static_cast<uint8_t>(((w >> 7) & 0xF8) | ((w >> 12) & 7));
        out[3 * x + 1] = static_cast<uint8_t>((w >> 5) << 3 | ((w >> 7) & 7));
        out[3 * x + 2] = static_cast<uint8_t>((w << 3) | ((w >> 2) & 7));
    }
}

void read_24_bit_row(int row, int width, uint8_t* out) {
    read_video(address_24(row, 0, width), out, static_cast<std::size_t>(width) * 3);
    if (!display_state().banks.vesa_blue_first) return;
    for (int x = 0; x < width; ++x) std::swap(out[3 * x], out[3 * x + 2]);
}

}  // namespace

bool describe_current_screen(int16_t mode, int16_t& adapter, ImageHeader& header) {
    if (adapter == -1) {
        adapter = detect_chipset();
        if (adapter > last_plain_adapter_code) adapter = 0;
    }
    // The rows are read later through banked memory, so the routine has to be in force before the
    // first one.
    select_bank_routine(adapter);
    // A Hercules adapter overrides the mode the caller passed.
    const int16_t screen_mode = adapter == hercules_adapter ? hercules_mode : mode;
    const ScreenSize size = mode_screen(adapter, screen_mode);
    // Stored even when the depth is 0; read_screen_row then refuses every row, matching the false
    // returned below.
    display_state().captured = CapturedScreen{screen_mode, size.width, size.height, size.depth};
    header = ImageHeader{};
    header.clear_for_probe();
    header.width = size.width;
    header.height = size.height;
    header.source_width = size.width;
    header.source_height = size.height;
    header.bits_per_pixel = size.depth;
    header.planes = 1;
    header.page_count = 1;
    if (size.depth == 0) return false;
    screen_palette(screen_mode, header);
    return true;
}

bool read_screen_row(int16_t row, std::span<uint8_t> pixels) {
    const CapturedScreen& screen = display_state().captured;
    if (screen.depth == 0 || row < 0 || row >= screen.height) return false;
    // 15-bit pixels are delivered widened, so a 640-pixel row needs 1920 bytes there, not 1280.
    const bool triples = screen.depth >= 15;
    const auto needed = static_cast<std::size_t>(screen.width) * (triples ? 3 : 1);
    if (pixels.size() < needed) return false;
    const int width = screen.width;
    uint8_t* out = pixels.data();
    if (is_hercules_mode(screen.mode))
        read_hercules_row(row, width, out);
    else if (is_cga_mode(screen.mode))
        read_cga_row(row, width, out);
    else if (is_planar_mode(screen.mode))
        read_planar_row(screen.mode, row, width, out);
    else if (is_15_bit_mode(screen.mode))
        read_15_bit_row(row, width, out);
    else if (is_24_bit_mode(screen.mode))
        read_24_bit_row(row, width, out);
    else
        read_video(address_256(row, 0, width), out, static_cast<std::size_t>(width));
    return true;
}

uint32_t screen_row_size(const ImageHeader& header) {
    // The limit of 15 has to agree with the one in read_screen_row, or buffers would get the wrong
    // size.
    return header.bits_per_pixel >= 15 ? rgb_line_size(header) : indexed_line_size(header);
}

}  // namespace engine
