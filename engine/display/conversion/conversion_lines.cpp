#include "engine/display/conversion/conversion_lines.h"

#include <algorithm>

#include "engine/display/conversion/conversion.h"

namespace engine {
namespace {

void shift_plane_right(uint8_t* plane, int stride, int bits) {
    for (int at = stride - 1; at >= 0; --at) {
        unsigned carried = at > 0 ? plane[at - 1] : 0u;
        plane[at] = static_cast<uint8_t>((plane[at] >> bits) | (carried << (8 - bits)));
    }
}

void shift_plane_left(uint8_t* plane, int stride, int bits) {
    for (int at = 0; at < stride; ++at) {
        unsigned carried = at + 1 < stride ? plane[at + 1] : 0u;
        plane[at] = static_cast<uint8_t>((plane[at] << bits) | (carried >> (8 - bits)));
    }
}

}  // namespace

void pick_planes(uint8_t* out, int out_stride, int cols, const uint8_t* source, int source_stride,
                 const int16_t* map) {
    std::memset(out, 0, static_cast<std::size_t>(4 * out_stride));
    for (int j = 0; j < cols; ++j) {
        int column = map[j];
        int from_bit = 7 - (column & 7);
        uint8_t to_mask = static_cast<uint8_t>(0x80 >> (j & 7));
        for (int k = 0; k < 4; ++k)
            if ((source[k * source_stride + (column >> 3)] >> from_bit) & 1) out[k * out_stride + (j >> 3)] |= to_mask;
    }
}

void copy_planes_from(uint8_t* out, const uint8_t* source, int stride, int first_byte) {
    int length = std::max(stride - first_byte, 0);
    for (int k = 0; k < 4; ++k) {
        uint8_t* plane = out + k * stride;
        std::memcpy(plane, source + k * stride + first_byte, static_cast<std::size_t>(length));
        std::memset(plane + length, 0, static_cast<std::size_t>(stride - length));
    }
}

void shift_planes(uint8_t* planes, int stride, int count) {
    int bits = std::min(count < 0 ? -count : count, 7);
    if (bits == 0) return;
    for (int k = 0; k < 4; ++k) {
        uint8_t* plane = planes + k * stride;
        if (count > 0)
            shift_plane_right(plane, stride, bits);
        else
            shift_plane_left(plane, stride, bits);
    }
}

void shift_planes_right(uint8_t* planes, int stride) { shift_planes(planes, stride, 1); }

void shift_planes_left(uint8_t* planes, int stride) { shift_planes(planes, stride, -1); }

}  // namespace engine
