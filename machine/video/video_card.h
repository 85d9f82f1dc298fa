#pragma once
// The configured display adapter as the bus sees it: memory at A0000h-BFFFFh,
// its I/O ports, and the picture its monitor shows.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/render.h"
#include "machine/text_page.h"
#include "machine/video/cga.h"
#include "machine/video/hercules.h"
#include "machine/video/vga_card.h"
#include "machine/video_config.h"

namespace machine::video {

class VideoCard {
public:
    VideoCard(const VideoConfig& config, TextPage& text);

    const VideoConfig& config() const { return config_; }
    VideoFamily family() const { return config_.family; }

    // Addresses A0000h-BFFFFh; what no card decodes reads FFh.
    uint8_t read(uint32_t address);
    void write(uint32_t address, uint8_t value);
    // Takes as much of the run as goes straight into memory; returns the count.
    std::size_t write_block(uint32_t address, const uint8_t* data, std::size_t count);

    // Ports no card answers read FFh and ignore writes.
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);

    // `font16`: the ROM's 8 x 16 font, 256 glyphs.
    RgbImage render(const uint8_t* font16) const;
    bool shows_text() const;

    // The cards that make up the adapter (nullptr when it has none such).
    VgaCard* vga() { return vga_.get(); }
    const VgaCard* vga() const { return vga_.get(); }
    HerculesCard* mono() { return mono_.get(); }
    CgaCard& cga() { return cga_; }
    const CgaCard& cga() const { return cga_; }

private:
    VideoConfig config_;
    TextPage& text_;
    CgaCard cga_;
    std::unique_ptr<VgaCard> vga_;
    std::unique_ptr<HerculesCard> mono_;
};

// Bytes of video memory of a configuration (the VGA family's array).
uint32_t video_memory_bytes(const VideoConfig& config);

}  // namespace machine::video
