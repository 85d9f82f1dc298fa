/*
 * Rearranges rows held as four bit planes laid end to end, with the leftmost pixel in bit 7.
 * Picking through a column map and copying from a byte offset write to a separate output; shifting
 * works in place, one plane at a time. No state is kept between calls.
 */
#include "engine/display/conversion/conversion_lines.h"

#include <algorithm>

#include "engine/display/conversion/conversion.h"

namespace engine {
namespace {

constexpr std::size_t planes = 4;

// Runs from the last byte back, so the left neighbour is still unshifted when its low bits are
// carried over: 01 00 (hex) shifted by 1 gives 00 80.
void shift_plane_right(std::span<uint8_t> plane, int bits) {
    for (std::size_t at = plane.size(); at-- > 0;) {
        unsigned carried = at > 0 ? plane[at - 1] : 0u;
        plane[at] = static_cast<uint8_t>((plane[at] >> bits) | (carried << (8 - bits)));
    }
}

// Runs forwards for the same reason: the right neighbour must still hold its old bits.
void shift_plane_left(std::span<uint8_t> plane, int bits) {
    for (std::size_t at = 0; at < plane.size(); ++at) {
        unsigned carried = at + 1 < plane.size() ? plane[at + 1] : 0u;
        plane[at] = static_cast<uint8_t>((plane[at] << bits) | (carried >> (8 - bits)));
    }
}

}  // namespace

void pick_planes(std::span<uint8_t> out, std::span<const uint8_t> source, int source_stride,
                 std::span<const int16_t> map) {
    const std::size_t out_stride = out.size() / planes;
    const auto from_stride = static_cast<std::size_t>(source_stride);
    // Later steps only set bits, so stale ones must go first; `out` must therefore not overlap
    // `source`.
    std::fill(out.begin(), out.end(), uint8_t{0});
    for (std::size_t j = 0; j < map.size(); ++j) {
        const auto column = static_cast<std::size_t>(map[j]);
        // Column 10, for example, is read from byte 1, bit 5.
        int from_bit = 7 - static_cast<int>(column & 7);
        uint8_t to_mask = static_cast<uint8_t>(0x80 >> (j & 7));
        for (std::size_t k = 0; k < planes; ++k)
            if ((source[k * from_stride + (column >> 3)] >> from_bit) & 1) out[k * out_stride + (j >> 3)] |= to_mask;
    }
}

void copy_planes_from(std::span<uint8_t> out, std::span<const uint8_t> source, int stride, int first_byte) {
    const auto plane_length = static_cast<std::size_t>(stride);
    // A negative start counts as 0, and one past the plane leaves the output plane all zero. With
    // stride 10 and first byte 3, 7 bytes are copied and 3 cleared.
    const auto skipped = std::min(static_cast<std::size_t>(std::max(first_byte, 0)), plane_length);
    for (std::size_t k = 0; k < planes; ++k) {
        const auto from = source.subspan(k * plane_length + skipped, plane_length - skipped);
        const auto plane = out.subspan(k * plane_length, plane_length);
        const auto end = std::copy(from.begin(), from.end(), plane.begin());
        std::fill(end, plane.end(), uint8_t{0});
    }
}

void shift_planes(std::span<uint8_t> four_planes, int count) {
    // Bits are carried from the adjacent byte only, so a shift has to stay below 8.
    int bits = std::min(count < 0 ? -count : count, 7);
    if (bits == 0) return;
    const std::size_t stride = four_planes.size() / planes;
    for (std::size_t k = 0; k < planes; ++k) {
        const auto plane = four_planes.subspan(k * stride, stride);
        if (count > 0)
            shift_plane_right(plane, bits);
        else
            shift_plane_left(plane, bits);
    }
}

void shift_planes_right(std::span<uint8_t> four_planes) { shift_planes(four_planes, 1); }

void shift_planes_left(std::span<uint8_t> four_planes) { shift_planes(four_planes, -1); }

}  // namespace engine
