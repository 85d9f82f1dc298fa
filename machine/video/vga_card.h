#pragma once
// The EGA, MCGA, VGA and super-VGA adapters: sequencer, graphics controller,
// attribute controller, DAC, CRTC and the configured chipset around one video
// memory, with the window at A000h-BFFFFh that the graphics controller maps.
// In text modes the window at B800h is the machine's text page; in the CGA
// modes 4 and 6 it is the CGA memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/render.h"
#include "machine/text_page.h"
#include "machine/video/attribute_controller.h"
#include "machine/video/cga.h"
#include "machine/video/chipset.h"
#include "machine/video/colours.h"
#include "machine/video/crtc.h"
#include "machine/video/dac.h"
#include "machine/video/display_format.h"
#include "machine/video/graphics_controller.h"
#include "machine/video/ports.h"
#include "machine/video/sequencer.h"
#include "machine/video/vga_memory.h"
#include "machine/video_config.h"

namespace machine::video {

class VgaCard {
public:
    VgaCard(VideoFamily family, uint16_t chipset, uint32_t memory_bytes, TextPage& text, CgaCard& cga);

    VideoFamily family() const { return family_; }

    Sequencer sequencer;
    GraphicsController graphics;
    AttributeController attributes;
    Dac dac;
    Crtc crtc;
    // Miscellaneous output (write 3C2h, read 3CCh): bit 0 puts the CRTC at
    // 3D4h (else 3B4h), bit 5 is the page bit some chipsets bank with.
    uint8_t misc_output = 0x63;

    VgaMemory& memory() { return memory_; }
    const VgaMemory& memory() const { return memory_; }
    Chipset& chipset() { return chipset_; }
    BankWindows windows() const { return chipset_.windows(misc_output); }

    // The window A0000h-BFFFFh. Addresses the memory map leaves out read FFh.
    uint8_t read(uint32_t address);
    void write(uint32_t address, uint8_t value);
    // Writes as much of a run as goes straight into memory (chained modes, or
    // plain planar writes); returns how many bytes it took.
    std::size_t write_block(uint32_t address, const uint8_t* data, std::size_t count);

    std::optional<uint8_t> read_port(uint16_t port);
    bool write_port(uint16_t port, uint8_t value);

    void set_format(DisplayFormat format) { format_ = format; }
    const DisplayFormat& format() const { return format_; }

    bool shows_text() const { return format_.kind == DisplayKind::text; }
    RgbImage render(const uint8_t* font16) const;

    // The colours of the 16 attribute colours as the monitor shows them.
    std::array<Rgb, 16> colours16() const;

private:
    enum class Target : uint8_t { none, text, cga, packed, planar };
    struct Place {
        Target target = Target::none;
        uint32_t offset = 0;  // inside the window
    };
    Place place(uint32_t address) const;
    uint16_t crtc_port() const { return (misc_output & 1) ? port::colour_crtc_index : port::mono_crtc_index; }
    bool has_dac() const { return family_ != VideoFamily::ega; }

    RgbImage render_planar() const;
    RgbImage render_packed() const;
    Rgb overscan_colour() const;

    VideoFamily family_;
    TextPage& text_;
    CgaCard& cga_;
    VgaMemory memory_;
    Chipset chipset_;
    DisplayFormat format_{};
    RetraceClock clock_;
};

}  // namespace machine::video
