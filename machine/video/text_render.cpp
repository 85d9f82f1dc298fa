/*
 * Turns the text page into an RGB picture in two stages. A table of 256 looks is built first, from
 * 16 colours or from the fixed monochrome rules, and the renderer then looks up each cell's
 * attribute in it, so the drawing loop is the same for colour and monochrome. solid_image stands
 * apart and needs neither page nor font.
 */
#include "machine/video/text_render.h"

namespace machine::video {
namespace {

constexpr int cell_width = 9;
constexpr int cell_height = 16;
constexpr int underline_row = 14;

bool line_drawing(uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

// There is no bounds check, so x and y must lie inside the image. At width 720, x = 2 and y = 1
// start at byte (720 + 2) * 3 = 2166.
void put(RgbImage& image, int x, int y, Rgb colour) {
    uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
    p[0] = colour.red;
    p[1] = colour.green;
    p[2] = colour.blue;
}

}  // namespace

AttributeLooks colour_attribute_looks(const std::array<Rgb, 16>& colours) {
    AttributeLooks looks{};
    for (int a = 0; a < 256; ++a) looks[a] = CellLook{colours[a & 0x0F], colours[a >> 4], false};
    return looks;
}

AttributeLooks mono_attribute_looks() {
    constexpr Rgb black{0, 0, 0}, normal{170, 170, 170}, intense{255, 255, 255};
    AttributeLooks looks{};
    for (int a = 0; a < 256; ++a) {
        Rgb foreground = (a & 0x08) ? intense : normal;
        // The mask 77h leaves out bits 3 and 7, so 70h, 78h, F0h and F8h are all reversed, and
        // 00h, 08h, 80h and 88h all hidden. 09h reaches the last branch and is both intense and
        // underlined.
        if ((a & 0x77) == 0x70)
            looks[a] = CellLook{black, (a & 0x80) ? intense : normal, false};
        else if ((a & 0x77) == 0x00)
            looks[a] = CellLook{black, black, false};
        else
            looks[a] = CellLook{foreground, black, (a & 0x07) == 0x01};
    }
    return looks;
}

RgbImage render_text(const TextPage& page, const uint8_t* font16, const AttributeLooks& looks) {
    RgbImage image{text_image_width, text_image_height,
                   std::vector<uint8_t>(static_cast<std::size_t>(text_image_width) * text_image_height * 3)};
    for (int row = 0; row < TextPage::rows; ++row) {
        for (int col = 0; col < TextPage::columns; ++col) {
            const Cell& cell = page.at(row, col);
            const CellLook& look = looks[cell.attr];
            const uint8_t* glyph = font16 + cell.ch * cell_height;
            for (int y = 0; y < cell_height; ++y) {
                uint8_t bits = glyph[y];
                // Bit 0 is the glyph's eighth dot; repeating it joins horizontal lines from cell
                // to cell.
                bool ninth = line_drawing(cell.ch) && (bits & 1);
                bool underline = look.underline && y == underline_row;
                for (int x = 0; x < cell_width; ++x) {
                    // An underline overrides the glyph row and runs through all nine dots.
                    bool on = underline || (x < 8 ? (bits & (0x80 >> x)) != 0 : ninth);
                    put(image, col * cell_width + x, row * cell_height + y, on ? look.foreground : look.background);
                }
            }
        }
    }
    return image;
}

RgbImage solid_image(int width, int height, Rgb colour) {
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        image.rgb[i] = colour.red;
        image.rgb[i + 1] = colour.green;
        image.rgb[i + 2] = colour.blue;
    }
    return image;
}

}  // namespace machine::video
