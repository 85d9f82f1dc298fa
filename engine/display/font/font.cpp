/*
 * Keeps the text writer's current font, with the buffers and lookup tables drawn from it, in one
 * FontState. A load picks a source for the glyphs, fits them to the mode's text cell unless the
 * native size is wanted, then obtains the buffers and fills the tables. Failure at any step
 * releases everything, so a half-loaded font is never reported as loaded. Callers read the result
 * through loaded_font, and JobFont ties load and release to a job.
 */
#include "engine/display/font/font.h"

#include <cstring>

#include "engine/base/blocks.h"
#include "engine/base/engine_state.h"
#include "engine/base/result_codes.h"
#include "engine/display/font/builtin_font.h"
#include "engine/display/font/font_file.h"
#include "engine/display/font/font_fit.h"
#include "engine/display/font/font_rom.h"
#include "engine/display/mode_table.h"
#include "engine/display/text_writer.h"

namespace engine {
namespace {

constexpr std::string_view hercules_font_file = "qv_8x13.fnt";

struct FontState {
    bool loaded = false;
    int16_t mode = -1;
    bool native = false;
    GlyphSet glyphs;
    std::array<uint16_t, 256> row_offset{};
    std::array<uint16_t, 256> colours_15{};
    BlockBuffer scanline;
    BlockBuffer text_palette;
};

FontState& font_state() {
    return engine_part<FontState>();
}

// The glyphs the mode draws with when no file is named: the built-in font in
// the 320 x 200 modes and wherever no other font is known, the Hercules font
// file in mode 99, else the adapter's ROM font.
int obtain_glyphs(int16_t mode, std::string_view file_name, const TextCell& cell, bool native, GlyphSet& glyphs,
                  int16_t& result) {
    // The order decides: a named file wins in every mode, and the built-in font is reached only
    // when the mode is not Hercules and has no ROM font.
    if (!file_name.empty()) return load_font_file(file_name, cell, native, glyphs, result);
    if (is_hercules_mode(mode)) return load_font_file(hercules_font_file, cell, native, glyphs, result);
    if (mode_has_rom_font(mode)) return load_rom_font(mode, cell, native, glyphs, result);
    return load_font_image(builtin_font_image(), cell, native, glyphs, result);
}

// The buffers the text writer needs beside the glyphs; false when the pool
// cannot meet them.
bool obtain_buffers(FontState& font, int16_t mode) {
    // Only 24-bit modes take a text palette; in others the pointer stays null.
    if (is_24_bit_mode(mode)) {
        font.text_palette = block_buffer(text_palette_size);
        if (!font.text_palette) return false;
    }
    font.scanline = block_buffer(font_scanline_size);
    return static_cast<bool>(font.scanline);
}

}  // namespace

int load_font(int16_t mode, std::string_view file_name, int16_t& result, bool native) {
    FontState& font = font_state();
    const TextCell cell = text_cell(mode);
    // A named file is loaded afresh even for the same mode, since the state does not record which
    // file the present glyphs came from.
    if (font.loaded && file_name.empty() && font.mode == mode) return 1;
    // Releasing first returns the old blocks to the pool before new ones are requested, but it
    // also means a failed load does not bring the previous font back.
    release_font();
    font.mode = mode;
    font.native = native;
    if (!obtain_glyphs(mode, file_name, cell, native, font.glyphs, result)) {
        release_font();
        return 0;
    }
    // Fitting may replace the table and its dimensions, so it has to come before the glyph size is
    // worked out below.
    if ((!native && !fit_glyphs(font.glyphs, cell)) || !obtain_buffers(font, mode)) {
        release_font();
        result = rc_memory;
        return 0;
    }
    const uint32_t glyph_size = static_cast<uint32_t>(font.glyphs.height) * static_cast<uint32_t>(font.glyphs.bytes_per_row);
    // With a fitted cell of 19 rows of one byte, a glyph takes 19 bytes and code 65 starts at 65 *
    // 19 = 1235.
    for (int c = 0; c < font_codes; ++c) font.row_offset[static_cast<std::size_t>(c)] = static_cast<uint16_t>(c * glyph_size);
    if (is_15_bit_mode(mode)) font.colours_15 = text_colours_15();
    font.loaded = true;
    return 1;
}

void release_font() {
    FontState& font = font_state();
    font = FontState{};
}

bool font_loaded() { return font_state().loaded; }

// The arrays are passed as references into the state and the buffers as bare pointers, so the
// caller owns nothing.
LoadedFont loaded_font() {
    FontState& font = font_state();
    return LoadedFont{font.mode,
                      font.native,
                      font.glyphs.height,
                      font.glyphs.width,
                      font.glyphs.bytes_per_row,
                      font.glyphs.table.get(),
                      font.row_offset,
                      font.colours_15,
                      font.scanline.get(),
                      font.text_palette.get()};
}

// A job that needs no font succeeds at once and leaves a font kept from an earlier job untouched.
bool JobFont::load() {
    if (!job_.font_needed) return true;
    return load_font(job_.mode, job_.font_file.view(), job_.result, job_.font_native != 0) != 0;
}

}  // namespace engine
