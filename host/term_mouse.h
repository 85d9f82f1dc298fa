#pragma once
// xterm mouse reporting in the term host: switched on (button-event tracking,
// SGR form) while the host runs; the reports become the machine's mouse
// input, a terminal cell standing for the picture pixels under it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/sdl_mouse.h"

namespace host {

constexpr std::string_view mouse_reporting_on = "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view mouse_reporting_off = "\x1b[?1006l\x1b[?1002l";

// One report, "ESC [ < b ; column ; row" and "M" (press, motion) or "m"
// (release); column and row count from 1.
struct SgrMouseReport {
    int code = 0;
    int column = 1;
    int row = 1;
    bool release = false;
    friend bool operator==(const SgrMouseReport&, const SgrMouseReport&) = default;
};

// The parameter bytes (after "ESC [") and the final byte of a control
// sequence; nothing when it is no SGR mouse report.
std::optional<SgrMouseReport> sgr_mouse_report(std::string_view parameters, char final_byte);

// The centre of cell (column, row), counted from 1, of a `columns` x `rows`
// area showing a picture, as a pixel of that picture.
PicturePoint cell_to_picture(int column, int row, int columns, int rows, int picture_width, int picture_height);

// The buttons held, followed from report to report.
class TermMouseButtons {
public:
    // The driver's button bits after `report` (wheel reports change nothing).
    uint8_t apply(const SgrMouseReport& report);

private:
    uint8_t held_ = 0;
};

}  // namespace host
