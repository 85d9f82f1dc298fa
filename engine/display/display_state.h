#pragma once
// What the display side keeps between calls: the detection's findings, the
// bank routine in force, the VESA window and pixel layout of the current mode,
// the colour match table, the text writer's buffer and the screen being read
// back.
#include <array>
#include <cstdint>

#include "engine/base/blocks.h"

namespace engine {

struct DetectionState {
    bool ran = false;
    int16_t chipset = 255;    // 0..14, 144..149, 255 none
    uint8_t memory_code = 0;  // 0 none, 1 256 KB, 2 512 KB, 3 1 MB
};

struct BankState {
    int16_t routine = -1;              // adapter code whose routine is in force; -1 does nothing
    int32_t current = -1;              // bank in the window; -1 none yet
    uint16_t vesa_multiplier = 1;      // granules per 64 KiB bank
    uint8_t vesa_blue_first = 1;       // 24-bit pixels are stored blue, green, red
    int16_t vesa_bytes_per_line = -1;  // of the current VESA mode; -1 none
};

struct ColourMatch {
    std::array<uint8_t, 256> table{};
    bool valid = false;
};

// The screen described by describe_current_screen, for read_screen_row.
struct CapturedScreen {
    int16_t mode = -1;
    int16_t width = 0;
    int16_t height = 0;
    int16_t depth = 0;
};

struct DisplayState {
    DetectionState detection;
    BankState banks;
    ColourMatch colour_match;
    BlockBuffer text_writer_buffer;
    CapturedScreen captured;
};

DisplayState& display_state();
// Back to the state of a freshly started engine: detection runs again.
void reset_display_state();

}  // namespace engine
