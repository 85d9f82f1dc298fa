#pragma once
// The monochrome cards: the MDA (text only, 4 KiB at B000h) and the Hercules
// graphics card (64 KiB at B000h; 720 x 348 graphics with four interleaved
// banks of 2000h bytes, 90 bytes a row). Ports: CRTC 3B4h/3B5h, mode control
// 3B8h (bit 1 graphics, bit 3 video on, bit 7 page 1), status 3BAh,
// configuration 3BFh (bit 0 allows graphics, bit 1 maps page 1 at B800h).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "machine/render.h"
#include "machine/text_page.h"
#include "machine/video/crtc.h"

namespace machine::video {

class HerculesCard {
public:
    static constexpr uint32_t memory_size = 0x10000;
    static constexpr int graphics_width = 720;
    static constexpr int graphics_height = 348;

    // `graphics_card` false: a plain MDA.
    HerculesCard(bool graphics_card, TextPage& text) : graphics_card_(graphics_card), text_(text) {}

    uint8_t mode_control = 0x29;
    uint8_t configuration = 0;
    Crtc crtc;

    // Addresses B0000h-BFFFFh.
    uint8_t read(uint32_t address) const;
    void write(uint32_t address, uint8_t value);

    std::optional<uint8_t> read_port(uint16_t port);
    bool write_port(uint16_t port, uint8_t value);

    bool shows_text() const;
    RgbImage render(const uint8_t* font16) const;

    // The graphics memory byte at an offset from B000:0000.
    uint8_t memory_byte(uint32_t offset) const;

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // The offset from B000:0000 this card decodes, or nothing.
    std::optional<uint32_t> decode(uint32_t address) const;

    bool graphics_card_;
    TextPage& text_;
    std::unique_ptr<uint8_t, FreeDeleter> bytes_;
    RetraceClock clock_;
};

}  // namespace machine::video
