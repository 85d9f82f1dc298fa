#pragma once
// The document structure comments that spoolers read in PostScript output:
// where a document begins, its page, and its trailer after "showpage". A
// page left open by a job without page end (/ES) is carried on by the next
// PostScript of the same output stream, which goes into that page as an
// embedded document, until a "showpage" ends it.
#include <cstdint>
#include <optional>

namespace engine {

// A box in points on the sheet.
struct PointBox {
    int32_t left, bottom, right, top;
};

// Begins a piece of PostScript. With no page open on the output's stream, the
// header of a document of one page: "%!PS-Adobe-3.0 EPSF-3.0" and the
// %%BoundingBox (or "%!PS-Adobe-3.0" for a piece without a box), "%%Pages: 1",
// "%%EndComments", "%%Page: 1 1"; the page is then open. With a page open,
// "%%BeginDocument" and the same header up to "%%EndComments".
void begin_postscript_piece(const std::optional<PointBox>& box);
// After the piece's drawing and before any "showpage": "%%EndDocument" for an
// embedded piece.
void end_postscript_drawing();
// After "showpage": "%%Trailer" and "%%EOF" when a page of this stream was
// open; no page is open then.
void end_postscript_page();

}  // namespace engine
