#pragma once
// The CGA: 16 KiB at B800h (mirrored at BC00h), CRTC at 3D4h/3D5h, mode
// control 3D8h, colour select 3D9h, status 3DAh. Its two graphics modes keep
// even rows at 0000h and odd rows at 2000h, 80 bytes a row. The EGA and VGA
// families show their CGA modes 4 and 6 through the same memory.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "machine/render.h"
#include "machine/video/colours.h"
#include "machine/video/crtc.h"
#include "machine/video/display_format.h"

namespace machine::video {

// The colour select the BIOS sets for mode 4: palette 1 (cyan, magenta,
// white), intense, black background.
constexpr uint8_t mode4_colour_select = 0x30;

// The four colours of the 320-dot mode under a colour select value: the
// background (bits 0-3), then palette 0 (green, red, brown) or, with bit 5,
// palette 1 (cyan, magenta, white); bit 4 makes them intense. The one table of
// what the monitor shows, for the screen and for whoever reads it back.
constexpr std::array<Rgb, 4> cga4_colours(uint8_t colour_select) {
    const uint8_t intensity = (colour_select & 0x10) ? 8 : 0;
    const uint8_t palette = (colour_select & 0x20) ? 1 : 0;
    std::array<Rgb, 4> colours{};
    colours[0] = irgb_colour(colour_select & 0x0F);
    for (uint8_t c = 1; c < 4; ++c) colours[c] = irgb_colour(static_cast<uint8_t>((c * 2 + palette) | intensity));
    return colours;
}

class CgaCard {
public:
    static constexpr uint32_t memory_size = 0x4000;

    // Mode control: bit 1 graphics, bit 3 video on, bit 4 640-dot graphics.
    uint8_t mode_control = 0x29;
    // Colour select: bits 0-3 background (320) or foreground (640), bit 4
    // intensity, bit 5 palette 1 (cyan, magenta, white).
    uint8_t colour_select = 0x30;
    Crtc crtc;

    // Offsets wrap at 16 KiB.
    uint8_t read(uint32_t offset) const;
    void write(uint32_t offset, uint8_t value);
    void clear() { bytes_.reset(); }

    // The CGA's own ports (the CGA family only).
    std::optional<uint8_t> read_port(uint16_t port);
    bool write_port(uint16_t port, uint8_t value);

    bool graphics() const { return mode_control & 0x02; }
    DisplayKind graphics_kind() const { return (mode_control & 0x10) ? DisplayKind::cga2 : DisplayKind::cga4; }

    // A pixel of mode 4 (2 bits) or 6 (1 bit); outside the screen reads 0 and
    // takes nothing.
    uint8_t pixel(DisplayKind kind, int x, int y) const;
    void set_pixel(DisplayKind kind, int x, int y, uint8_t colour, bool exclusive_or);

    RgbImage render_graphics(DisplayKind kind) const;

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, FreeDeleter> bytes_;
    RetraceClock clock_;
};

}  // namespace machine::video
