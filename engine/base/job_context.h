#pragma once
// The record of one view job: filled by the command-string parser, checked by
// validation, read by the pipeline and the back ends. Words are signed 16-bit.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/base/pixel_rect.h"  // the screen window a job draws into

namespace engine {

// Fixed text fields of the records: `N` bytes including the terminating NUL.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};
    static constexpr std::size_t capacity = N - 1;
    std::string_view view() const;
    bool empty() const { return bytes[0] == '\0'; }
    // False (and the text left empty) when `text` does not fit.
    bool assign(std::string_view text);
    void clear() { bytes.fill('\0'); }
};

template <std::size_t N>
std::string_view FixedText<N>::view() const {
    std::size_t n = 0;
    while (n < N && bytes[n] != '\0') ++n;
    return std::string_view(bytes.data(), n);
}

template <std::size_t N>
bool FixedText<N>::assign(std::string_view text) {
    clear();
    if (text.size() > capacity) return false;
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = text[i];
    return true;
}

// Codes of the job record's mode fields, in the fields' 16-bit type.
enum MemMode : int16_t {
    mem_write_image = 1,    // /MBL: the picture goes into a memory image
    mem_release_shown = 2,  // /MBF: the memory image shown is released after
    mem_normal = 3,
};
enum ScaleMode : int16_t {
    scale_best_fit = 0,      // /SB, keeps the proportions
    scale_stretch = 1,       // /SS, fills the window
    scale_size_to_size = 2,  // /SO, one source pixel per screen pixel (a print: per dot)
    scale_fill = 3,          // /SD, fills the window's shorter way, cuts the rest
};
enum PaletteMode : int16_t {
    palette_of_picture = 1,  // /PF
    palette_standard = 2,    // /PS
};
// pan_mode is otherwise the planar mode of the panning page.
constexpr int16_t pan_none = 0;

struct JobContext {
    int16_t adapter;        // -1 detect, 0 standard, 1..14 chipset, 6 Hercules, 255 failed detection
    int16_t mode;           // engine video mode; -1 until set
    int16_t win_left;
    int16_t win_top;
    int16_t win_right;      // -1 = last column
    int16_t win_bottom;     // -1 = last row
    int16_t key_ascii;      // key that ended a panning view
    int16_t key_scan;
    int16_t back_color;     // 0..255 palette index, 256 + c standard colour c
    FixedText<64> file_name;
    int16_t palette_mode;   // 1 picture's palette, 2 standard palette
    int16_t scale_mode;     // 0 best fit, 1 stretch, 2 size to size, 3 fill
    int16_t set_mode;       // 1 set the mode and palette before drawing
    int16_t result;
    int16_t text_overlay;
    int16_t verify;
    int16_t graphics_only;
    int32_t file_offset;
    int32_t file_length;    // -1 = to the end of the file
    FixedText<64> font_file;
    int16_t font_native;
    int16_t keep_font;
    int16_t page_number;
    int16_t is_dcx;
    int16_t palette_given;
    int16_t crop_top;
    int16_t crop_bottom;    // -1 = last row
    int16_t crop_left;
    int16_t crop_right;     // -1 = last column
    int16_t crop_rows;
    int16_t crop_cols;
    int16_t font_needed;
    int16_t pan_mode;       // 16 or 18 for a panning view, 0 none
    int16_t pan_wide;       // 0: 640 x 800 page, 1: 800 x 600
    int16_t load_palette;
    int16_t clear_window;
    FixedText<8> mem_name;  // "?" or "*" and five digits
    int16_t mem_mode;       // 3 normal, 1 write a memory image, 2 release the shown one
    int16_t mem_kind;       // 0 extended then expanded, 1 extended, 2 expanded
    int16_t tiff_fix;

    // What the parser knows beyond the fields.
    int16_t mode_given;
    int16_t adapter_given;
    int16_t mode_was_unset;  // validation found no mode and took 41
};

}  // namespace engine
