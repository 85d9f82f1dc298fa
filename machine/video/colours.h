#pragma once
// How the adapters' colour numbers become the 8-bit components a monitor shows.
#include <array>
#include <cstdint>

namespace machine::video {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A 6-bit DAC component (0..63) in 8 bits.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>(v * 4 + v / 16); }
// A 5-bit direct-colour component (0..31) in 8 bits.
constexpr uint8_t five_to_8bit(uint8_t c) { return static_cast<uint8_t>(c * 8 + c / 4); }

// An EGA palette register value rgbRGB: each component is 2 x primary + secondary
// of the levels 0, 85, 170, 255.
constexpr Rgb ega_register_colour(uint8_t value) {
    auto level = [&](int primary_bit, int secondary_bit) {
        return static_cast<uint8_t>((((value >> primary_bit) & 1) * 2 + ((value >> secondary_bit) & 1)) * 85);
    };
    return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

// The 16 colours of a CGA monitor, IRGB, with dark yellow shown as brown.
constexpr Rgb irgb_colour(uint8_t irgb) {
    uint8_t intensity = (irgb & 8) ? 85 : 0;
    auto level = [&](int bit) { return static_cast<uint8_t>(((irgb >> bit) & 1) * 170 + intensity); };
    Rgb colour{level(2), level(1), level(0)};
    if ((irgb & 0x0F) == 6) colour.green = 85;
    return colour;
}

}  // namespace machine::video
