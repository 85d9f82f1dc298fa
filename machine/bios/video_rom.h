#pragma once
// The video BIOS ROM at C000:0000 (32 KiB): the signature, the VESA OEM text
// and mode list, and the three fonts. Built on first use.
#include <array>
#include <cstdint>
#include <memory>

#include "machine/bios/rom_fonts.h"
#include "machine/video_config.h"

namespace machine::bios {

class VideoRom {
public:
    static constexpr uint16_t segment = 0xC000;
    static constexpr uint32_t size = 0x8000;
    // Offsets inside the ROM.
    static constexpr uint16_t oem_text = 0x0100;
    static constexpr uint16_t vesa_mode_list = 0x0140;
    static constexpr uint16_t no_alternates = 0x01F0;  // empty 9-dot replacement lists
    static constexpr uint16_t font8 = 0x1000;
    static constexpr uint16_t font14 = 0x1800;
    static constexpr uint16_t font16 = 0x2800;

    explicit VideoRom(const VideoConfig& config) : config_(config) {}

    // Bytes beyond the ROM read FFh.
    uint8_t read(uint32_t offset) const { return offset < size ? image()[offset] : 0xFF; }
    const uint8_t* font16_glyphs() const { return image().data() + font16; }

private:
    const std::array<uint8_t, size>& image() const;

    VideoConfig config_;
    mutable std::unique_ptr<std::array<uint8_t, size>> image_;
};

}  // namespace machine::bios
