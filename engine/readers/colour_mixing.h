#pragma once
// How the readers turn transparency and inks into the light a screen shows,
// the same rounding in every format.
#include <cstdint>

namespace engine {

// A colour of the given opacity (0 to 255) laid over a background: white
// paper, or the file's own background colour.
constexpr uint8_t laid_over(unsigned colour, unsigned opacity, unsigned background = 255) {
    return static_cast<uint8_t>((colour * opacity + background * (255 - opacity) + 127) / 255);
}

// The light an ink and the black let through, each given as its share of
// paper left uninked (0 to 255).
constexpr uint8_t light_through(unsigned ink_free, unsigned black_free) {
    return static_cast<uint8_t>((ink_free * black_free + 127) / 255);
}

}  // namespace engine
