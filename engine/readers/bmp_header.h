#pragma once
// The BMP file and information headers and the colour table: which bitmaps
// the reader takes, how their rows are stored and what the probe reports.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/base/image_header.h"

namespace engine {

enum class BmpCoding : uint8_t {
    plain,        // rows as stored (16 and 32 bits through the colour masks)
    run_length8,  // compression 1 on 8-bit bitmaps
    run_length4,  // compression 2 on 4-bit bitmaps
    unreadable,   // any other compression (OS/2 Huffman, RLE24, JPEG, PNG): refused
};

struct BmpLayout {
    int16_t width;
    int16_t height;
    bool top_down;  // the height was negative: the top row is stored first
    int16_t depth;  // planes x bits per pixel
    BmpCoding coding;
    uint32_t data_offset;
    uint32_t pixel_bytes;  // of one stored row
    uint32_t row_length;   // with the fill bytes, a multiple of 4
    std::array<uint32_t, 3> masks;  // red, green, blue of 16- and 32-bit pixels
    uint32_t alpha_mask;            // 0: none; else laid over white
    int16_t source_width;
    int16_t source_height;
};

struct BmpPicture {
    BmpLayout layout;
    std::array<uint8_t, 768> palette;  // red, green, blue
};

// Reads the headers and the colour table from the file's current position
// (its start). Nothing when the file is not a BMP the reader takes: a short
// or foreign header, an information header of another size than 12 (OS/2
// 1.x), 40, 52, 56, 64 (OS/2 2.x), 108 or 124 bytes, an empty or
// oversized picture, a depth other than 1, 4, 8, 16, 24 and 32, a coding
// whose rows are not decoded, a short colour table or short colour masks.
std::optional<BmpPicture> read_bmp_headers(uint16_t file);

// Fills the image header from the picture.
void describe_bmp(const BmpPicture& picture, ImageHeader& header);

}  // namespace engine
