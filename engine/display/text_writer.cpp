/*
 * Draws runs of characters by turning glyph bits into pixels and handing them to the row writers.
 * draw_text clips the run to the screen; then, for each glyph row, paint_scanline fills the font's
 * scanline buffer with one colour number per pixel and write_scanline converts it to the mode's
 * format. The 15- and 24-bit conversions overwrite that same buffer, so each row has to be painted
 * afresh. Planar modes also need the buffer that prepare_screen allocates.
 */
#include "engine/display/text_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/base/palettes.h"
#include "engine/display/font/font.h"
#include "engine/display/font/font_glyphs.h"
#include "engine/display/mode_table.h"
#include "engine/display/row_writers.h"
#include "engine/display/screen_setup.h"

namespace engine {
namespace {

constexpr int planes = 4;
// Four planes in the 576-byte buffer of the 16-colour screens.
constexpr int plane_stride = 144;
constexpr int black_entry = 32;

uint16_t five_bit_colour(int red, int green, int blue) {
    return static_cast<uint16_t>((red & 31) << 10 | (green & 31) << 5 | (blue & 31));
}

// One glyph row of each character as pixels of colour fg over bg.
void paint_scanline(const LoadedFont& font, const uint8_t* chars, int count, int glyph_row, uint8_t fg, uint8_t bg) {
    uint8_t* out = font.scanline;
    // The background goes in first, so only the set glyph bits need writing afterwards.
    std::memset(out, bg, static_cast<std::size_t>(count) * font.width);
    for (int i = 0; i < count; ++i, out += font.width) {
        const uint8_t* bits = font.glyphs + font.row_offset[chars[i]] + glyph_row * font.bytes_per_row;
        for (int p = 0; p < font.width; ++p)
            if (bits[p / 8] & (0x80 >> (p & 7))) out[p] = fg;
    }
}

// The pixels as four bit planes whose first byte holds pixel `left` at bit
// 7 - (left & 7), as the planar writer takes them.
void split_planes(const uint8_t* pixels, int count, int left, uint8_t* plane_bytes) {
    std::memset(plane_bytes, 0, static_cast<std::size_t>(planes) * plane_stride);
    const int phase = left & 7;
    for (int i = 0; i < count; ++i) {
        // With left = 3, pixel 0 goes to bit 4 of byte 0 and pixel 5 to bit 7 of byte 1; colour 5
        // sets its bit in planes 0 and 2.
        const int at = i + phase;
        const auto bit = static_cast<uint8_t>(0x80 >> (at & 7));
        for (int k = 0; k < planes; ++k)
            if (pixels[i] & (1 << k)) plane_bytes[k * plane_stride + at / 8] |= bit;
    }
}

// Colour numbers to 15-bit words and to triples, from the last pixel back so
// that the buffer holds both.
void widen_to_15_bit(const LoadedFont& font, int count) {
    // Pixel i lands at 2i and 2i + 1, never below i, so the colour numbers still to be read are
    // untouched. The word is fetched before the write because pixel 0 overwrites its own number.
    for (int i = count - 1; i >= 0; --i) {
        const uint16_t word = font.colours_15[font.scanline[i]];
        font.scanline[2 * i] = static_cast<uint8_t>(word);
        font.scanline[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
}

void widen_to_triples(const LoadedFont& font, int count) {
    for (int i = count - 1; i >= 0; --i) std::memmove(font.scanline + 3 * i, font.text_palette + 3 * font.scanline[i], 3);
}

void write_scanline(const LoadedFont& font, int16_t mode, const RowRun& run, int pitch) {
    const int count = run.right - run.left + 1;
    const std::span<const uint8_t> scanline(font.scanline, font_scanline_size);
    if (is_cga_mode(mode)) {
        write_row_cga(run, scanline);
    } else if (is_planar_mode(mode)) {
        const std::span<uint8_t> plane_bytes = text_writer_buffer();
        // Without the buffer the row is left undrawn; prepare_screen allocates it for 4-bit
        // screens.
        if (plane_bytes.size() < planes * plane_stride) return;
        split_planes(font.scanline, count, run.left, plane_bytes.data());
        write_row_planar(mode, run, plane_bytes, plane_stride, pitch);
    } else if (is_256_colour_mode(mode)) {
        write_row_256(run, scanline, pitch, 0);
    } else if (is_15_bit_mode(mode)) {
        widen_to_15_bit(font, count);
        write_row_15(run, scanline, pitch);
    } else if (is_24_bit_mode(mode)) {
        if (!font.text_palette) return;
        widen_to_triples(font, count);
        write_row_24(run, scanline, pitch);
    } else if (is_hercules_mode(mode)) {
        write_row_hercules(run, scanline);
    }
}

}  // namespace

std::array<uint16_t, 256> text_colours_15() {
    std::array<uint16_t, 256> colours{};
    for (std::size_t i = 0; i < ega_colours.size(); ++i)
        colours[i] = five_bit_colour(ega_colours[i].red >> 3, ega_colours[i].green >> 3, ega_colours[i].blue >> 3);
    for (int i = 16; i < 256; ++i) {
        const int r = (i >> 5) & 7;
        const int g = (i >> 2) & 7;
        const int b = i & 3;
        // The high bits are repeated in the low ones so that 7 reaches 31 and not 28: red 5
        // becomes 20 | 2 = 22, blue 2 becomes 16 | 4 | 1 = 21.
        colours[static_cast<std::size_t>(i)] = five_bit_colour(r << 2 | r >> 1, g << 2 | g >> 1, b << 3 | b << 1 | b >> 1);
    }
    return colours;
}

void build_text_palette(uint8_t* palette) {
    for (std::size_t i = 0; i < ega_colours.size(); ++i) {
        palette[3 * i] = ega_colours[i].red;
        palette[3 * i + 1] = ega_colours[i].green;
        palette[3 * i + 2] = ega_colours[i].blue;
    }
    for (int i = 16; i < 256; ++i) {
        // Steps of 36 for red and 84 for blue take their highest values, 7 and 3, both to 252.
        palette[3 * i] = static_cast<uint8_t>(((i >> 5) & 7) * 36);
        palette[3 * i + 1] = static_cast<uint8_t>((((i << 1) & 0x38) | ((i >> 3) & 7)) * 4);
        palette[3 * i + 2] = static_cast<uint8_t>((i & 3) * 84);
    }
    // The cube formula alone would leave 36, 16, 0 in this entry.
    std::fill_n(palette + 3 * black_entry, 3, uint8_t{0});
}

int draw_text(const uint8_t* chars, int fg, int bg, int col, int row, int16_t mode, int count) {
    if (!font_loaded() || !chars || count <= 0 || col < 0 || row < 0) return 1;
    const LoadedFont font = loaded_font();
    const int screen_width = text_cell(mode).screen_width;
    const int screen_height = mode_screen(0, mode).height;
    const long x = static_cast<long>(col) * font.width;
    const long y = static_cast<long>(row) * font.height;
    if (x >= screen_width || y >= screen_height) return 1;
    // On 640 pixels with 8-pixel glyphs, a run of 5 from column 78 starts at 624 and keeps 2
    // characters. With 9-pixel glyphs column 71 starts at 639, nothing fits and the count becomes
    // 0.
    if (x + static_cast<long>(count) * font.width > screen_width) count = static_cast<int>((screen_width - x) / font.width);
    if (count <= 0) return 1;
    const int pixels = count * font.width;
    // Glyph rows below the screen are cut: a 16-line font at y = 336 on 350 lines draws 14.
    const int rows = static_cast<int>(std::min<long>(font.height, screen_height - y));
    if (font.text_palette) build_text_palette(font.text_palette);
    for (int r = 0; r < rows; ++r) {
        paint_scanline(font, chars, count, r, static_cast<uint8_t>(fg), static_cast<uint8_t>(bg));
        const RowRun run{static_cast<int16_t>(y + r), static_cast<int16_t>(x), static_cast<int16_t>(x + pixels - 1)};
        write_scanline(font, mode, run, screen_width);
    }
    return 1;
}

}  // namespace engine
