#pragma once
// What the adapter's timing is set up to show: the kind of picture and its
// size. The BIOS sets it with the mode; the monitor (render) follows it.
#include <cstdint>

namespace machine::video {

enum class DisplayKind : uint8_t {
    text,      // 80 x 25 characters
    cga4,      // 320 x 200, 2 bits a pixel, CGA interleave
    cga2,      // 640 x 200, 1 bit a pixel, CGA interleave
    planar16,  // four bit planes
    linear8,   // a byte a pixel
    direct15,  // 5-5-5 words
    direct16,  // 5-6-5 words
    direct24,  // blue, green, red bytes
};

struct DisplayFormat {
    DisplayKind kind = DisplayKind::text;
    uint16_t width = 0;
    uint16_t height = 0;
};

// Bytes of CPU address space one pixel takes in a packed kind (planar: 1/8).
constexpr int bytes_per_pixel(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::linear8: return 1;
        case DisplayKind::direct15:
        case DisplayKind::direct16: return 2;
        case DisplayKind::direct24: return 3;
        default: return 0;
    }
}

}  // namespace machine::video
