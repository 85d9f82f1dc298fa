#pragma once
// What the readers whose library holds the decoded picture share: the most
// memory such a picture may take, and transparent pixels laid over white.
#include <cstdint>

namespace engine {

// Past this a picture answers as one whose memory cannot be had (80).
constexpr uint64_t largest_decoded_picture = uint64_t{1} << 30;

inline uint8_t over_white(unsigned colour, unsigned alpha) {
    return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace engine
