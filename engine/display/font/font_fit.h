#pragma once
// Fitting a font into the text cell of a mode.
#include "engine/display/font/font_glyphs.h"

namespace engine {

// Puts each glyph into the top-left of a cell of its own, cutting what does
// not fit; the line-drawing characters 176 to 223 are stretched to the cell's
// right and bottom edges so that lines and boxes stay joined. False (and the
// glyphs unchanged) when the pool has no room for the new table.
bool fit_glyphs(GlyphSet& glyphs, const TextCell& cell);

}  // namespace engine
