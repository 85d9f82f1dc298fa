#pragma once
// Small hand-made pictures that claim a size: their headers say what the test
// asks, their data are only what the test gives.
#include <cstdint>
#include <string>

namespace testing_support::limits {

inline void put_le(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A GIF with a two-colour table whose image, code size 2, has `stream` as its
// code stream, in sub-blocks, then the empty sub-block and the trailer.
inline std::string gif_claiming(uint32_t width, uint32_t height, const std::string& stream) {
    std::string bytes = "GIF89a";
    put_le(bytes, width, 2);
    put_le(bytes, height, 2);
    bytes += '\x80';  // a global table of two entries
    bytes += std::string(2, '\0');
    bytes += std::string("\0\0\0\xFF\xFF\xFF", 6);
    bytes += ',';
    put_le(bytes, 0, 4);
    put_le(bytes, width, 2);
    put_le(bytes, height, 2);
    bytes += '\0';
    bytes += '\x02';  // code size
    for (std::size_t at = 0; at < stream.size(); at += 255) {
        const std::string block = stream.substr(at, 255);
        bytes += static_cast<char>(block.size());
        bytes += block;
    }
    bytes += '\0';
    bytes += ';';
    return bytes;
}

// Code size 2: `pixels` (a multiple of 4) pixels of value 1, each a clear code
// and a literal, so that every code is 3 bits wide.
inline std::string literal_codes(int pixels) {
    constexpr uint32_t clear_code = 4, literal = 1, code_bits = 3;
    std::string bytes;
    uint32_t bits = 0, held = 0;
    for (int i = 0; i < 2 * pixels; ++i) {
        bits |= (i % 2 == 0 ? clear_code : literal) << held;
        held += code_bits;
        while (held >= 8) {
            bytes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            held -= 8;
        }
    }
    return bytes;
}

// Bytes that look like anything but a stop: a fixed pseudo-random run below
// 0xC0 (so a PCX takes each as one pixel byte).
inline std::string noise(std::size_t size) {
    std::string bytes;
    uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>((state >> 16) % 0xC0);
    }
    return bytes;
}

// A PCX of one plane of `bits` bits per pixel, its 128-byte header then `data`.
inline std::string pcx_claiming(uint32_t width, uint32_t height, uint32_t bytes_per_line, const std::string& data,
                                uint8_t bits = 1) {
    std::string bytes = {'\x0A', '\x05', '\x01', static_cast<char>(bits)};
    put_le(bytes, 0, 4);
    put_le(bytes, width - 1, 2);
    put_le(bytes, height - 1, 2);
    put_le(bytes, 75, 2);
    put_le(bytes, 75, 2);
    bytes += std::string(49, '\0');  // header palette and reserved byte
    bytes += '\x01';                 // planes
    put_le(bytes, bytes_per_line, 2);
    bytes.resize(128, '\0');
    return bytes + data;
}

// A 24-bit BMP header with no pixels.
inline std::string bmp_claiming(uint32_t width, uint32_t height) {
    std::string bytes = "BM";
    put_le(bytes, 54, 4);
    put_le(bytes, 0, 4);
    put_le(bytes, 54, 4);
    put_le(bytes, 40, 4);
    put_le(bytes, width, 4);
    put_le(bytes, height, 4);
    put_le(bytes, 1, 2);
    put_le(bytes, 24, 2);
    bytes += std::string(24, '\0');
    return bytes;
}

// An uncompressed 24-bit TGA header with no pixels.
inline std::string tga_claiming(uint32_t width, uint32_t height) {
    std::string bytes = {'\0', '\0', '\x02'};
    bytes += std::string(9, '\0');
    put_le(bytes, width, 2);
    put_le(bytes, height, 2);
    bytes += '\x18';
    bytes += '\0';
    return bytes;
}

// A little-endian 8-bit grey TIFF directory with one strip and no pixels.
inline std::string tiff_claiming(uint32_t width, uint32_t height) {
    std::string bytes = "II";
    put_le(bytes, 42, 2);
    put_le(bytes, 8, 4);
    const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                   {262, 3, 1},     {273, 4, 0},      {279, 4, 0}};
    put_le(bytes, 6, 2);
    for (const auto& e : entries) {
        put_le(bytes, e[0], 2);
        put_le(bytes, e[1], 2);
        put_le(bytes, 1, 4);
        put_le(bytes, e[2], 4);
    }
    put_le(bytes, 0, 4);
    return bytes;
}

}  // namespace testing_support::limits
