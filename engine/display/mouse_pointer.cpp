/*
 * Draws an arrow into screen memory and takes it off again. draw clips the arrow, saves the
 * rectangle under it to save_area_, copies that to work_area_, paints the arrow into the copy and
 * writes the copy back; erase writes save_area_ back. The mode family picks the painter: planar
 * areas hold bit planes, the others whole pixels. Moving the arrow takes an erase before the next
 * draw, because draw overwrites the saved pixels.
 */
#include "engine/display/mouse_pointer.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/base/palettes.h"
#include "engine/display/display_state.h"
#include "engine/display/hw/video_bios.h"
#include "engine/display/mode_table.h"
#include "engine/display/rectangles.h"
#include "engine/display/screen_layout.h"

namespace engine {
namespace {

constexpr int planes = 4;

struct MaskRow {
    uint16_t outline;  // most significant bit leftmost
    uint16_t fill;
};

// A pixel clear in both masks lets the screen show through. Row 1 has outline A000h and fill
// 4000h: columns 0 and 2 are outline, column 1 is fill, the rest is untouched.
constexpr std::array<MaskRow, pointer_height> pointer_masks = {{
    {0xC000, 0x0000}, {0xA000, 0x4000}, {0x9000, 0x6000}, {0x8800, 0x7000}, {0x8400, 0x7800},
    {0x8200, 0x7C00}, {0x8100, 0x7E00}, {0x8080, 0x7F00}, {0x8040, 0x7F80}, {0x8020, 0x7FC0},
    {0x8010, 0x7FE0}, {0x81F0, 0x7E00}, {0x8900, 0x7600}, {0x9480, 0x6300}, {0xA480, 0x4300},
    {0xC240, 0x0180}, {0x0240, 0x0180}, {0x0120, 0x00C0}, {0x0120, 0x00C0}, {0x00C0, 0x0000},
}};

bool under(uint16_t mask_row, int column) { return (mask_row & (0x8000u >> column)) != 0; }

// Bytes of each of the two areas, by the family of the mode.
uint32_t area_size(int16_t mode) {
    // A whole arrow has 16 x 20 = 320 pixels, so 1, 2 or 3 bytes each take 320, 640 or 960 bytes,
    // half of the packed sizes below. The final 0 marks a mode without a software pointer.
    if (is_planar_mode(mode)) return 2560;
    if (is_256_colour_mode(mode)) return 640;
    if (is_15_bit_mode(mode)) return 1280;
    if (is_24_bit_mode(mode)) return 1920;
    return 0;
}

int32_t brightness(const uint8_t* rgb6) {
    return square_of_difference(rgb6[0]) + square_of_difference(rgb6[1]) + square_of_difference(rgb6[2]);
}

// The darkest (first of equals) and brightest (first of equals) of `count`
// candidates; `dac_entry(i)` names the DAC entry that candidate i shows.
template <class DacEntry>
PointerColours extremes(int count, DacEntry dac_entry) {
    PointerColours colours{};
    int32_t darkest = 0;
    // Minus 1 marks that no candidate was seen yet, which lets the first one set both colours.
    int32_t brightest = -1;
    for (int i = 0; i < count; ++i) {
        // Zeroed so that an entry whose read fails counts as black.
        std::array<uint8_t, 3> rgb6{};
        hw::bios_read_dac_block(dac_entry(i), 1, rgb6.data());
        const int32_t d = brightness(rgb6.data());
        if (brightest < 0 || d < darkest) {
            darkest = d;
            colours.outline = static_cast<uint16_t>(i);
        }
        if (d > brightest) {
            brightest = d;
            colours.fill = static_cast<uint16_t>(i);
        }
    }
    return colours;
}

// The 16 palette registers (AX = 1009h); register i selects a DAC entry.
std::array<uint8_t, 16> palette_registers() {
    std::array<uint8_t, 16> registers{};
    // Register i naming entry i is what remains when the BIOS read gets no buffer.
    for (uint8_t i = 0; i < registers.size(); ++i) registers[i] = i;
    hw::bios_read_palette_registers(registers);
    return registers;
}

// The next access of video memory selects its bank again.
void forget_bank() { display_state().banks.current = -1; }

}  // namespace

bool has_software_pointer(int16_t mode) { return area_size(mode) != 0; }

PointerColours choose_pointer_colours(int16_t mode) {
    // Without a DAC the 16 colours are the EGA's, black to white.
    if (is_planar_mode(mode) && mode_palette(mode) != ModePalette::dac) return PointerColours{0, 15};
    if (is_15_bit_mode(mode)) return PointerColours{0x0000, 0x7FFF};
    if (is_24_bit_mode(mode)) return PointerColours{0, 255};
    if (is_planar_mode(mode)) {
        const std::array<uint8_t, 16> registers = palette_registers();
        return extremes(16, [&](int i) { return static_cast<uint16_t>(registers[static_cast<std::size_t>(i)]); });
    }
    // Tries indices 0 to 254, so 255 is never chosen, at one BIOS call per index.
    if (is_256_colour_mode(mode)) return extremes(255, [](int i) { return static_cast<uint16_t>(i); });
    return PointerColours{};
}

bool SoftwarePointer::open(int16_t mode, PointerColours colours) {
    close();
    const uint32_t size = area_size(mode);
    if (size == 0) return false;
    save_area_ = block_buffer(size);
    work_area_ = block_buffer(size);
    if (!save_area_ || !work_area_) {
        close();
        return false;
    }
    mode_ = mode;
    colours_ = colours;
    return true;
}

// Leaves the screen alone: an arrow still drawn stays there, and erase can no longer remove it.
void SoftwarePointer::close() {
    save_area_.reset();
    work_area_.reset();
    is_drawn_ = false;
}

void SoftwarePointer::draw(int16_t x, int16_t y) {
    is_drawn_ = false;
    if (!is_open()) return;
    const ScreenSize screen = mode_screen(0, mode_);
    // With x = -5 the columns run from 0 to 10. An arrow wholly off one side ends with left above
    // right, as x = -20 gives 0 and -5, and the test below drops it.
    Placement at{x, y, static_cast<int16_t>(std::max<int>(x, 0)),
                 static_cast<int16_t>(std::min<int>(x + pointer_width - 1, screen.width - 1))};
    if (at.left > at.right || y >= screen.height || y + pointer_height <= 0) return;
    const ScreenRectangle rect{at.left, at.right, y, pointer_height};
    const uint32_t size = area_size(mode_);
    if (rectangle_buffer_size(mode_, rect) > size) return;
    forget_bank();
    if (!save_rectangle(mode_, rect, std::span<uint8_t>(save_area_.get(), size))) return;
    std::copy_n(save_area_.get(), size, work_area_.get());
    if (is_planar_mode(mode_))
        paint_planar(at);
    else
        paint_packed(at);
    restore_rectangle(mode_, rect, std::span<const uint8_t>(work_area_.get(), size));
    drawn_ = at;
    is_drawn_ = true;
}

void SoftwarePointer::erase() {
    if (!is_open() || !is_drawn_) return;
    const ScreenRectangle rect{drawn_.left, drawn_.right, drawn_.y, pointer_height};
    forget_bank();
    restore_rectangle(mode_, rect, std::span<const uint8_t>(save_area_.get(), area_size(mode_)));
    is_drawn_ = false;
}

void SoftwarePointer::paint_packed(const Placement& at) {
    const int bytes = packed_pixel_bytes(mode_);
    const int row_bytes = (at.right - at.left + 1) * bytes;
    for (int r = 0; r < pointer_height; ++r) {
        uint8_t* row = work_area_.get() + r * row_bytes;
        for (int column = at.left; column <= at.right; ++column) {
            // Counts from the unclipped left edge, so with x = -5 screen column 0 shows mask
            // column 5.
            const int c = column - at.x;
            uint16_t value = 0;
            if (under(pointer_masks[static_cast<std::size_t>(r)].outline, c))
                value = colours_.outline;
            else if (under(pointer_masks[static_cast<std::size_t>(r)].fill, c))
                value = colours_.fill;
            else
                continue;
            uint8_t* pixel = row + (column - at.left) * bytes;
            // Low byte first: 7FFFh is stored as FFh, 7Fh. Other sizes repeat the low byte of the
            // value in each byte of the pixel.
            if (bytes == 2) {
                pixel[0] = static_cast<uint8_t>(value);
                pixel[1] = static_cast<uint8_t>(value >> 8);
            } else {
                std::fill_n(pixel, bytes, static_cast<uint8_t>(value));
            }
        }
    }
}

void SoftwarePointer::paint_planar(const Placement& at) {
    const ScreenSize screen = mode_screen(0, mode_);
    // Bytes per plane in one row, which must match the layout save_rectangle fills. Sixteen
    // columns give (15 + 9) / 8 + 1 = 4.
    const int run = (at.right - at.left + 9) / 8 + 1;
    // Rounds down to a byte boundary: left 13 gives 8, so column 13 is position 5, bit 04h.
    const int first_bit = at.left & ~7;
    uint8_t* row = work_area_.get();
    for (int r = 0; r < pointer_height; ++r) {
        const int screen_row = at.y + r;
        // The planar area holds only the rows on the screen.
        if (screen_row < 0 || screen_row >= screen.height) continue;
        const MaskRow mask = pointer_masks[static_cast<std::size_t>(r)];
        for (int column = at.left; column <= at.right; ++column) {
            const int c = column - at.x;
            const bool outline = under(mask.outline, c);
            if (!outline && !under(mask.fill, c)) continue;
            const uint16_t colour = outline ? colours_.outline : colours_.fill;
            const int position = column - first_bit;
            const auto bit = static_cast<uint8_t>(0x80 >> (position & 7));
            for (int k = 0; k < planes; ++k) {
                // The planes of a row follow one another, run bytes each. Bit k of the colour goes
                // to plane k, and a 0 must be cleared because the copy holds the screen's own
                // pixels.
                uint8_t& byte = row[k * run + position / 8];
                byte = static_cast<uint8_t>((colour >> k) & 1 ? byte | bit : byte & ~bit);
            }
        }
        row += planes * run;
    }
}

}  // namespace engine
