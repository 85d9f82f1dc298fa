/*
 * Tells whether a width and a height together are one of a fixed table of pairs, by searching it
 * from the start.
 */
#include "engine/readers/screen_sizes.h"

#include <array>

namespace engine {
namespace {

struct Size {
    uint32_t width;
    uint32_t height;
};

constexpr std::array<Size, 11> screen_sizes{{
    {1280, 1024}, {1024, 768}, {800, 600}, {756, 486}, {640, 480}, {640, 350},
    {640, 200},   {512, 400},  {512, 482}, {512, 486}, {320, 200},
}};

}  // namespace

// Both sides must match in this order: 480 by 640 gives false.
bool is_screen_size(uint32_t width, uint32_t height) {
    for (const Size& size : screen_sizes)
        if (size.width == width && size.height == height) return true;
    return false;
}

}  // namespace engine
