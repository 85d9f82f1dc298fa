#pragma once
// The monitor's picture of the 80 x 25 text page: 720 x 400, 9-dot cells
// from the 8 x 16 font, the line-drawing characters C0h-DFh carried into the
// ninth column. The cursor is not drawn.
#include <array>
#include <cstdint>

#include "machine/render.h"
#include "machine/text_page.h"
#include "machine/video/colours.h"

namespace machine::video {

struct CellLook {
    Rgb foreground;
    Rgb background;
    bool underline = false;
};

// How each of the 256 attribute bytes looks.
using AttributeLooks = std::array<CellLook, 256>;

// Colour attributes: low nibble foreground, high nibble background (bit 7 as
// background intensity rather than blink), through the 16 colours given.
AttributeLooks colour_attribute_looks(const std::array<Rgb, 16>& colours);
// Monochrome attributes: normal, intense, reverse, underlined, hidden.
AttributeLooks mono_attribute_looks();

constexpr int text_image_width = 720;
constexpr int text_image_height = 400;

// `font16` holds 256 glyphs of 16 rows, a byte a row.
RgbImage render_text(const TextPage& page, const uint8_t* font16, const AttributeLooks& looks);

// An image of one colour (a screen that is switched off or blanked).
RgbImage solid_image(int width, int height, Rgb colour);

}  // namespace machine::video
