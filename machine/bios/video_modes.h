#pragma once
// Every video mode the video BIOS knows: the standard modes, each super-VGA
// chipset's own mode numbers and the VESA modes, with the picture they give.
#include <cstdint>
#include <span>

#include "machine/video/display_format.h"
#include "machine/video_config.h"

namespace machine::bios {

// Which call sets a mode: AH=00h (standard modes and most chipsets' own),
// Video Seven AX=6F05h BL, Everex AX=0070h BX, VESA AX=4F02h BX.
enum class ModeCall : uint8_t { standard, video7, everex, vesa };

struct VideoMode {
    uint16_t number;
    ModeCall call;
    uint16_t families;  // bit per VideoFamily
    uint16_t chipsets;  // bit per chipset code; 0 for the standard modes
    video::DisplayKind kind;
    uint16_t width;     // pixels (720 x 400 for text: the monitor's picture)
    uint16_t height;
};

std::span<const VideoMode> video_modes();

// The mode `number` set by `call` on this adapter, or nullptr.
const VideoMode* find_video_mode(ModeCall call, uint16_t number, const VideoConfig& config);

// Bytes from one screen row to the next in the CPU's view (planar: per plane).
uint32_t bytes_per_line(const VideoMode& mode);
// Video memory the mode's picture takes (all planes).
uint32_t memory_needed(const VideoMode& mode);

}  // namespace machine::bios
