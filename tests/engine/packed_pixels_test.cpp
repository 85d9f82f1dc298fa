// 1-bit rows unpacked eight pixels a step give what the pixel by pixel unpacking gives.
#include <gtest/gtest.h>

#include <vector>

#include "engine/readers/packed_pixels.h"

namespace engine {
namespace {

TEST(PackedPixels, BitsEightAtATimeMatchPixelByPixel) {
    const std::vector<uint8_t> packed{0xA5, 0x0F, 0xF0, 0x81, 0x3C, 0xFF, 0x00};
    for (const int32_t width : {1, 7, 8, 9, 16, 23, 56}) {
        for (const uint8_t invert : {uint8_t{0}, uint8_t{0xFF}}) {
            SCOPED_TRACE(std::to_string(width) + (invert ? " inverted" : ""));
            std::vector<uint8_t> expected(static_cast<std::size_t>(width) + 1, 0xEE);
            std::vector<uint8_t> unpacked(expected);
            unpack_pixels(packed.data(), width, 1, expected.data());
            for (int32_t x = 0; x < width; ++x) expected[static_cast<std::size_t>(x)] ^= invert & 1;
            unpack_bits(packed.data(), width, invert, unpacked.data());
            EXPECT_EQ(unpacked, expected);  // the byte after the row untouched
        }
    }
}

}  // namespace
}  // namespace engine
