#pragma once
// The engine's video modes: for every adapter code the BIOS call that sets a
// mode and the mode's geometry.
#include <array>
#include <cstdint>

#include "engine/base/video_modes.h"
#include "engine/display/adapter_detection.h"

namespace engine {

constexpr int16_t hercules_adapter = chipset_hercules;
constexpr int16_t vesa_adapter = chipset_vesa;
constexpr int adapter_codes = last_chipset_with_table + 1;
constexpr int mode_rows = 22;

struct ModeRow {
    int16_t bios_function;  // AH
    int16_t bios_mode;      // AL
    int16_t bx;
    int16_t width;
    int16_t height;
    int16_t bytes_per_line;
};

// Row number of an engine mode, -1 when it is not a mode.
int mode_row_number(int16_t mode);
// The row of `mode` in the column of `adapter`; nullptr when the adapter code
// is not 0 to 14 or the mode has no row.
const ModeRow* mode_row(int16_t adapter, int16_t mode);
// False for the rows that set no mode of their own on the adapter: empty
// super-VGA entries, and the high-colour modes outside the VESA column.
bool row_names_mode(int16_t adapter, int16_t mode);

// Pixel depth of the screen of a mode: 1, 2, 4, 8, 15, 16 or 24; 0 for text
// mode 3 and numbers that are no mode.
int16_t mode_depth(int16_t mode);

struct ScreenSize {
    int16_t width;
    int16_t height;
    int16_t depth;
};
// The screen of `mode` on `adapter`: 720 x 348 x 1 for the Hercules adapter or
// mode 99, else the mode's size and depth; all zero for a number that is no
// mode.
ScreenSize mode_screen(int16_t adapter, int16_t mode);

}  // namespace engine
