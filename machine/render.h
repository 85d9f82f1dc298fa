#pragma once
// The picture a monitor would show: RGB, 8 bits a component, rows top first.
#include <cstdint>
#include <vector>

namespace machine {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};

}  // namespace machine
