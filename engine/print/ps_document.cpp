/*
 * Writes the structuring comments around pieces of PostScript. begin_postscript_piece either opens
 * a page or, when one is already open on the current stream, embeds the piece in it; the drawing
 * follows, then end_postscript_drawing, and end_postscript_page after a showpage. The three share
 * one OpenPage record, whose state lasts from one job to the next.
 */
#include "engine/print/ps_document.h"

#include "engine/base/engine_state.h"
#include "engine/base/output_device.h"
#include "engine/print/number_output.h"

namespace engine {
namespace {

// The page a spooler is receiving, if one is open.
struct OpenPage {
    bool open = false;
    uint32_t stream = 0;    // the output stream it is open on
    bool embedded = false;  // the piece being written goes into it
};

OpenPage& open_page() { return engine_part<OpenPage>(); }

// A page left open on another stream does not count, so a piece for a new stream starts a document
// of its own.
bool page_open_here() {
    const OpenPage& page = open_page();
    return page.open && page.stream == output_stream_number();
}

void write_signature_and_box(const std::optional<PointBox>& box) {
    if (!box) {
        output_write("%!PS-Adobe-3.0\r\n");
        return;
    }
    output_write("%!PS-Adobe-3.0 EPSF-3.0\r\n");
    output_write("%%BoundingBox: ");
    // The order %%BoundingBox expects is left, bottom, right, top.
    for (const int32_t edge : {box->left, box->bottom, box->right}) {
        output_decimal(edge);
        output_write(" ");
    }
    output_decimal(box->top);
    output_write("\r\n");
}

}  // namespace

void begin_postscript_piece(const std::optional<PointBox>& box) {
    OpenPage& page = open_page();
    // Recorded for end_postscript_drawing, which must close just what was opened here.
    page.embedded = page_open_here();
    if (page.embedded) {
        output_write("%%BeginDocument: piece\r\n");
        write_signature_and_box(box);
        output_write("%%EndComments\r\n");
        return;
    }
    write_signature_and_box(box);
    output_write("%%Pages: 1\r\n");
    output_write("%%EndComments\r\n");
    output_write("%%Page: 1 1\r\n");
    page.open = true;
    page.stream = output_stream_number();
}

void end_postscript_drawing() {
    OpenPage& page = open_page();
    if (!page.embedded) return;
    page.embedded = false;
    output_write("%%EndDocument\r\n");
}

void end_postscript_page() {
    OpenPage& page = open_page();
    page.embedded = false;
    if (!page_open_here()) return;
    page.open = false;
    output_write("%%Trailer\r\n");
    output_write("%%EOF\r\n");
}

}  // namespace engine
