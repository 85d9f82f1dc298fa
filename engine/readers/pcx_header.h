#pragma once
// The 128-byte PCX header: which pictures the reader takes and what it says
// about them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/base/image_header.h"

namespace engine {

// The part of the header that is read; the picture data start at byte 128.
constexpr std::size_t pcx_header_size = 68;
constexpr int32_t pcx_data_start = 128;

struct PcxPicture {
    int16_t width;
    int16_t height;
    uint8_t bits_per_plane;
    uint8_t planes;
    uint16_t bytes_per_plane_line;
    uint16_t horizontal_resolution;
    uint16_t vertical_resolution;
    std::array<uint8_t, 48> header_palette;  // 16 x red, green, blue

    int16_t depth() const { return static_cast<int16_t>(bits_per_plane * planes); }
    bool four_planes() const { return planes == 4; }
};

// The picture a header describes, or nothing when the reader cannot deliver
// its rows: a short header, a manufacturer other than 10, an encoding other
// than 1, a layout other than 1, 2 or 8 bits in one plane or 1 bit in four,
// an empty or oversized picture, plane lines too short for the width, or
// four plane lines longer than `bytes_per_line` can say.
std::optional<PcxPicture> check_pcx_header(std::span<const uint8_t> bytes);

// Reads the header at the file's current position (the start of the picture).
std::optional<PcxPicture> read_pcx_header(uint16_t file);

// Fills the image header from the picture; the 8-bit palette comes later,
// from the closing block.
void describe_pcx(const PcxPicture& picture, ImageHeader& header);

}  // namespace engine
