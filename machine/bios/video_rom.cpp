/*
 * Builds the video ROM image from the configuration on the first read and serves later reads from
 * that cached copy. The offsets written here are the ones the BIOS hands to programs as font
 * pointers, so both must use the VideoRom constants.
 */
#include "machine/bios/video_rom.h"

#include <algorithm>
#include <cstring>

#include "machine/bios/video_modes.h"
#include "machine/video/video_card.h"

namespace machine::bios {
namespace {

constexpr char oem_name[] = "PIXMATE VGA";

void put16(std::array<uint8_t, VideoRom::size>& rom, uint32_t at, uint16_t value) {
    rom[at] = static_cast<uint8_t>(value);
    rom[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

const std::array<uint8_t, VideoRom::size>& VideoRom::image() const {
    if (image_) return *image_;
    auto rom = std::make_unique<std::array<uint8_t, size>>();
    rom->fill(0);
    (*rom)[0] = 0x55;  // option ROM signature
    (*rom)[1] = 0xAA;
    (*rom)[2] = static_cast<uint8_t>(size / 512);
    // sizeof includes the terminating zero, which ends the text for its readers.
    std::memcpy(rom->data() + oem_text, oem_name, sizeof oem_name);

    // The VESA modes this much memory can show, ended by FFFFh.
    uint32_t at = vesa_mode_list;
    if (config_.family == VideoFamily::svga && config_.chipset == video::chipset_code::vesa) {
        uint32_t memory = video::video_memory_bytes(config_);
        for (const VideoMode& mode : video_modes())
            if (mode.call == ModeCall::vesa && memory_needed(mode) <= memory) {
                put16(*rom, at, mode.number);
                at += 2;
            }
    }
    // Written even when no modes were listed, so a reader stops at once. All 16 VESA modes and
    // this word take 34 bytes, well short of no_alternates.
    put16(*rom, at, 0xFFFF);
    put16(*rom, no_alternates, 0);

    const RomFonts& fonts = builtin_rom_fonts();
    std::copy(fonts.font8.begin(), fonts.font8.end(), rom->begin() + font8);
    std::copy(fonts.font14.begin(), fonts.font14.end(), rom->begin() + font14);
    std::copy(fonts.font16.begin(), fonts.font16.end(), rom->begin() + font16);
    // Stored only once complete.
    image_ = std::move(rom);
    return *image_;
}

}  // namespace machine::bios
