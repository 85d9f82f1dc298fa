/*
 * Supplies the fixed tables and colour arithmetic that turn a dot's red, green and blue into
 * printable values. build_colour_cube fills a caller-owned cube once with the closest of eight
 * inks, and ink_jet_index then needs just one lookup a dot plus a rule for greys. The tables live
 * in function statics and are handed out by const reference, so they stay valid for the whole run.
 */
#include "engine/print/raster_tables.h"

#include <algorithm>
#include <cmath>

#include "engine/base/palettes.h"

namespace engine {

const std::array<int16_t, 256>& tone_curve() {
    static constexpr std::array<int16_t, 256> curve{
        0,   3,   5,   8,   24,  37,  47,  55,  63,  69,  75,  80,  85,  90,  94,  98,   // 0
        101, 105, 108, 111, 114, 116, 119, 121, 124, 126, 128, 130, 132, 134, 136, 138,  // 16
        140, 141, 143, 145, 146, 148, 149, 151, 152, 153, 155, 156, 157, 158, 160, 161,  // 32
        162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 173, 173, 174, 175, 176, 177,  // 48
        178, 179, 180, 180, 181, 182, 183, 184, 184, 185, 186, 187, 187, 188, 189, 190,  // 64
        190, 191, 192, 192, 193, 194, 194, 195, 196, 196, 197, 197, 198, 199, 199, 200,  // 80
        200, 201, 202, 202, 203, 203, 204, 204, 205, 205, 206, 206, 207, 207, 208, 208,  // 96
        209, 209, 210, 210, 211, 211, 212, 212, 213, 213, 214, 214, 215, 215, 215, 216,  // 112
        216, 217, 217, 218, 218, 218, 219, 219, 220, 220, 221, 221, 221, 222, 222, 222,  // 128
        223, 223, 224, 224, 224, 225, 225, 225, 226, 226, 227, 227, 227, 228, 228, 228,  // 144
        229, 229, 229, 230, 230, 230, 231, 231, 231, 232, 232, 232, 233, 233, 233, 234,  // 160
        234, 234, 235, 235, 235, 236, 236, 236, 236, 237, 237, 237, 238, 238, 238, 238,  // 176
        239, 239, 239, 240, 240, 240, 240, 241, 241, 241, 242, 242, 242, 242, 243, 243,  // 192
        243, 243, 244, 244, 244, 245, 245, 245, 245, 246, 246, 246, 246, 247, 247, 247,  // 208
        247, 248, 248, 248, 248, 249, 249, 249, 249, 250, 250, 250, 250, 250, 251, 251,  // 224
        251, 251, 252, 252, 252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254, 255,  // 240
    };
    return curve;
}

namespace {

// Built once; the per-dot work only looks it up.
std::array<uint8_t, 256> make_gamma() {
    std::array<uint8_t, 256> table{};
    // The exponent below 1 lifts the dark end most: 1 becomes 48 and 128 becomes 207, while 0 and
    // 255 stay put.
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<uint8_t>(std::floor(255.0 * std::pow(i / 255.0, 0.3) + 0.5));
    return table;
}

}  // namespace

const std::array<uint8_t, 256>& colour_gamma() {
    static const std::array<uint8_t, 256> table = make_gamma();
    return table;
}

const std::array<PrinterColour, 8>& ink_jet_colours() {
    static constexpr std::array<PrinterColour, 8> colours{{
        {0, 0, 0},      // black
        {0, 0, 255},    // blue
        {0, 255, 0},    // green
        {0, 255, 255},  // cyan
        {255, 0, 0},    // red
        {255, 0, 255},  // magenta
        {255, 255, 0},  // yellow
        {255, 255, 255} // white
    }};
    return colours;
}

void build_colour_cube(std::span<uint8_t, 4096> cube) {
    const auto& squares = square_table();
    // A channel difference runs from -255 to 255; the offset moves it to a table index that is not
    // negative.
    auto sq = [&](int d) { return static_cast<uint32_t>(squares[static_cast<std::size_t>(d + square_table_offset)]); };
    uint8_t choice = 0;
    // The ascending order matters, because choice carries over from one code to the next. Code 0
    // matches black exactly, so there is a choice before any code has to inherit one. With plain
    // squares, 995h is 28033 from yellow and takes it; 996h to 999h find nothing below 30000 and
    // keep yellow; 99Ah is 28033 from white.
    for (int k = 0; k < 4096; ++k) {
        const int r = (k / 256) * 17, g = ((k / 16) % 16) * 17, b = (k % 16) * 17;
        uint32_t best = 30000;  // codes with no colour below this keep the previous choice
        for (int j = 0; j < 8; ++j) {
            const PrinterColour& p = ink_jet_colours()[static_cast<std::size_t>(j)];
            const uint32_t distance = sq(p.red - r) + sq(p.green - g) + sq(p.blue - b);
            // The strict comparison gives a tie to the lower ink index.
            if (distance < best) {
                best = distance;
                choice = static_cast<uint8_t>(j);
            }
        }
        cube[static_cast<std::size_t>(k)] = choice;
    }
}

PrinterColour cyan_correction(PrinterColour colour) {
    const int32_t c = 255 - colour.red, m = 255 - colour.green, y = 255 - colour.blue;
    const int32_t mx = std::max({c, m, y});
    const int32_t mn = std::min({c, m, y});
    // A grey has no cyan of its own to correct: taking a fifth off its cyan
    // would print black and greys red.
    if (mx == 0 || mx == mn) return colour;
    // Cyan is scaled by 1 - mn / (5 mx), so it keeps at least about four fifths and red never
    // falls. For (55, 155, 205), c, m, y are 200, 100, 50: 380001 / 2000 gives 190, and red
    // becomes 65.
    const int32_t corrected = ((5 * mx - mn) * 2 * c + 1) / (10 * mx);
    colour.red = static_cast<uint8_t>(255 - corrected);
    return colour;
}

uint8_t ink_jet_index(std::span<const uint8_t, 4096> cube, int red, int green, int blue) {
    const uint8_t index = cube[static_cast<std::size_t>(colour_code(red, green, blue))];
    // Only the upper four bits are compared, as in the cube's code, so (144, 150, 159) counts as
    // grey too.
    const bool on_grey_axis = (red >> 4) == (green >> 4) && (green >> 4) == (blue >> 4);
    // The table lets 999h inherit yellow from its neighbour; a grey prints
    // black or white, and the dark greys before it are black.
    if (on_grey_axis && index != ink_black && index != ink_white) return ink_black;
    return index;
}

}  // namespace engine
