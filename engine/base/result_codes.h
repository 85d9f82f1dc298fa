#pragma once
// Result codes of the engine entries and the rules that write them.
#include <cstdint>
#include <string>

namespace engine {

enum ResultCode : int16_t {
    rc_ok = 0,
    rc_adapter = 1,           // no adapter for the mode: falls back to mode 19
    rc_mode = 2,              // mode not possible
    rc_win_left = 3,
    rc_win_top = 4,
    rc_win_right = 5,
    rc_win_bottom = 6,
    rc_crop_cols = 7,
    rc_crop_rows = 8,
    rc_back_color = 9,
    rc_not_found = 13,        // no file, or no reader accepts it
    rc_read_error = 13,       // a row of the picture could not be read, or its data ended early
    rc_copies = 14,
    rc_rotation = 16,
    rc_paper = 19,
    rc_user_abort = 20,       // Esc
    rc_mouse_col = 21,
    rc_mouse_row = 22,
    rc_mouse_button = 23,
    rc_pan_mode = 30,
    rc_margin = 35,
    rc_font = 42,
    rc_no_pointer = 43,
    rc_output = 60,           // output device could not be opened, or its output was lost
    rc_window = 61,           // file window refused
    rc_switch = 71,           // unknown or malformed switch, argument too long
    rc_memory = 80,
    rc_reader_start = 81,
};

// Corrections (1-9, 30): the job goes on with a corrected value unless verifying.
constexpr bool is_correction(int code) { return (code >= 1 && code <= 9) || code == 30; }

// Two-digit rule: below 10 a "0" and the digit; otherwise the first two
// characters of the decimal form.
std::string two_digit(int code);
// Three-digit rule: decimal, left-padded with "0" to three characters, cut to
// the first three when longer.
std::string three_digit(int value);
// A number left-padded with "0" to `width`, written in full when longer.
std::string zero_padded(long value, int width);

}  // namespace engine
