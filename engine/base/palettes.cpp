/*
 * Holds the fixed colour tables and the arithmetic that compares colours. The tables have 8-bit
 * components while standard_palette_6bit answers in DAC units, so the two must be brought to one
 * scale before they are compared. colour_distance and square_table both take their squares from
 * square_of_difference, so a search by table and one by call rank colours alike.
 */
#include "engine/base/palettes.h"

#include "machine/video/cga.h"

namespace engine {

const std::array<Rgb, 16> ega_colours{{
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

const std::array<Rgb, 2> mono_palette{{{0, 0, 0}, {255, 255, 255}}};

namespace {

// Mode 4 as the adapter shows it after the BIOS has set the mode, so that what
// the engine matches and reads back is what the monitor shows.
constexpr std::array<Rgb, 4> adapter_mode4_colours() {
    const auto shown = machine::video::cga4_colours(machine::video::mode4_colour_select);
    std::array<Rgb, 4> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = Rgb{shown[i].red, shown[i].green, shown[i].blue};
    return colours;
}

}  // namespace

const std::array<Rgb, 4> cga_palette = adapter_mode4_colours();

Rgb standard_palette_6bit(int i) {
    if (i < 16) {
        const Rgb& c = ega_colours[static_cast<std::size_t>(i)];
        return Rgb{static_cast<uint8_t>(c.red / 4), static_cast<uint8_t>(c.green / 4), static_cast<uint8_t>(c.blue / 4)};
    }
    // Entry 181 gives red 5 * 9 = 45, green 5 * 8 + 6 = 46 and blue 1 * 21 = 21; the factors
    // stretch 7 and 3 to the full 63.
    return Rgb{static_cast<uint8_t>(((i >> 5) & 7) * 9),
               static_cast<uint8_t>((((i >> 2) & 7) << 3) | ((i >> 3) & 7)),
               static_cast<uint8_t>((i & 3) * 21)};
}

int32_t square_of_difference(int d) {
    // A difference of 110 keeps its 12100, while 111 would give 12321 and is cut to 12288, which
    // also fits the table's int16_t.
    int32_t square = d * d;
    return square < 12288 ? square : 12288;
}

int32_t colour_distance(Rgb a, Rgb b) {
    return square_of_difference(a.red - b.red) + square_of_difference(a.green - b.green) +
           square_of_difference(a.blue - b.blue);
}

const std::array<int16_t, 511>& square_table() {
    static const std::array<int16_t, 511> table = [] {
        std::array<int16_t, 511> squares{};
        for (int d = -square_table_offset; d <= square_table_offset; ++d)
            squares[static_cast<std::size_t>(d + square_table_offset)] = static_cast<int16_t>(square_of_difference(d));
        return squares;
    }();
    return table;
}

}  // namespace engine
