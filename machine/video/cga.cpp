/*
 * Keeps the CGA's memory and registers and translates between screen pixels and the bits packed in
 * that memory. Reading and setting a pixel share place() for the address, and the renderer reads
 * through pixel(), so drawing and display agree on the layout. Memory is allocated at the first
 * write and reads as zero until then.
 */
#include "machine/video/cga.h"

#include "machine/video/ports.h"

namespace machine::video {
namespace {

// The mask is for a value already shifted down to bit 0; set_pixel() shifts it back up.
struct PixelPlace {
    uint32_t offset;
    int shift;
    uint8_t mask;
};

bool on_screen(DisplayKind kind, int x, int y) {
    int width = kind == DisplayKind::cga2 ? 640 : 320;
    return x >= 0 && y >= 0 && x < width && y < 200;
}

PixelPlace place(DisplayKind kind, int x, int y) {
    // Odd rows sit in the second 8 KiB: row 3 starts at 2000h + 80 = 2050h.
    uint32_t row = static_cast<uint32_t>((y & 1) * 0x2000 + (y >> 1) * 80);
    if (kind == DisplayKind::cga2)
        return PixelPlace{row + static_cast<uint32_t>(x >> 3), 7 - (x & 7), 0x01};
    // The leftmost pixel takes the highest bits: x = 5 is in byte 1 with a shift of 4.
    return PixelPlace{row + static_cast<uint32_t>(x >> 2), (3 - (x & 3)) * 2, 0x03};
}

}  // namespace

// The size is a power of two, so the mask wraps offsets: 4000h reads byte 0.
uint8_t CgaCard::read(uint32_t offset) const { return bytes_ ? bytes_.get()[offset & (memory_size - 1)] : 0; }

void CgaCard::write(uint32_t offset, uint8_t value) {
    // If the allocation fails, the write is dropped.
    if (!bytes_) bytes_.reset(static_cast<uint8_t*>(std::calloc(memory_size, 1)));
    if (bytes_) bytes_.get()[offset & (memory_size - 1)] = value;
}

std::optional<uint8_t> CgaCard::read_port(uint16_t port) {
    switch (port) {
        case port::colour_crtc_index: return crtc.index;
        // The index port accepts any byte, so the index is checked before it reaches the array.
        case port::colour_crtc_data: return Crtc::is_standard(crtc.index) ? crtc.regs[crtc.index] : 0xFF;
        case port::colour_input_status: return clock_.colour_status();
        default: return std::nullopt;
    }
}

// Tells whether the port is the card's own; a data write that the CRTC check rejects still counts
// as handled.
bool CgaCard::write_port(uint16_t port, uint8_t value) {
    switch (port) {
        case port::colour_crtc_index: crtc.index = value; return true;
        case port::colour_crtc_data:
            if (Crtc::is_standard(crtc.index)) crtc.regs[crtc.index] = value;
            return true;
        case port::cga_mode_control: mode_control = value; return true;
        case port::cga_colour_select: colour_select = value; return true;
        default: return false;
    }
}

uint8_t CgaCard::pixel(DisplayKind kind, int x, int y) const {
    if (!on_screen(kind, x, y)) return 0;
    PixelPlace p = place(kind, x, y);
    return static_cast<uint8_t>((read(p.offset) >> p.shift) & p.mask);
}

void CgaCard::set_pixel(DisplayKind kind, int x, int y, uint8_t colour, bool exclusive_or) {
    if (!on_screen(kind, x, y)) return;
    PixelPlace p = place(kind, x, y);
    uint8_t bits = static_cast<uint8_t>((colour & p.mask) << p.shift);
    uint8_t old = read(p.offset);
    // Exclusive-or with the same colour twice restores the old pixel; the other branch clears the
    // pixel's bits first and leaves its neighbours in the byte alone.
    uint8_t value = exclusive_or ? static_cast<uint8_t>(old ^ bits)
                                 : static_cast<uint8_t>((old & ~(p.mask << p.shift)) | bits);
    write(p.offset, value);
}

RgbImage CgaCard::render_graphics(DisplayKind kind) const {
    int width = kind == DisplayKind::cga2 ? 640 : 320;
    std::array<Rgb, 4> colours{};
    // Pixels are one bit here, so entries 2 and 3 stay unused.
    if (kind == DisplayKind::cga2) colours[1] = irgb_colour(colour_select & 0x0F);
    else colours = cga4_colours(colour_select);
    RgbImage image{width, 200, std::vector<uint8_t>(static_cast<std::size_t>(width) * 200 * 3)};
    std::size_t i = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = colours[pixel(kind, x, y)];
            image.rgb[i++] = c.red;
            image.rgb[i++] = c.green;
            image.rgb[i++] = c.blue;
        }
    }
    return image;
}

}  // namespace machine::video
