#pragma once
// The 800-byte record a reader's probe fills; also the header of a memory
// image, so its byte layout is fixed (little-endian words). A ScreenHeader is
// the same record describing the target screen.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace engine {

enum FormatCode : int16_t {
    format_none = 0,
    format_pcx = 10,
    format_gif = 20,
    format_tga = 30,
    format_tiff = 40,
    format_bmp = 70,
    format_dcx = 80,
    format_memory = 90,
    format_jpeg = 100,
    format_png = 110,
    format_webp = 120,
    format_heic = 130,  // HEIF pictures coded in HEVC
    format_avif = 140,  // HEIF pictures coded in AV1
};

struct ImageHeader {
    int16_t height;
    int16_t width;
    int16_t source_height;
    int16_t source_width;
    int16_t bits_per_pixel;
    int16_t planes;
    int16_t fixed_palette;
    int16_t bottom_up;
    std::array<uint8_t, 768> palette;  // 256 x red, green, blue
    int16_t format_code;
    int16_t page_count;
    int16_t bytes_per_line;
    int16_t mem_handle;
    std::array<uint8_t, 8> reserved;

    // What the pipeline sets before the probes.
    void clear_for_probe();
};

using ScreenHeader = ImageHeader;

static_assert(std::endian::native == std::endian::little, "the record is stored as in memory");
static_assert(sizeof(ImageHeader) == 800);
static_assert(offsetof(ImageHeader, palette) == 16);
static_assert(offsetof(ImageHeader, format_code) == 784);
static_assert(offsetof(ImageHeader, mem_handle) == 790);

// The format's four-character tag of the identification string ("GIF ").
const char* format_tag(int16_t format_code);

}  // namespace engine
