#include "engine/print/pcl_colour.h"

#include <algorithm>

#include "engine/base/blocks.h"
#include "engine/base/engine_state.h"
#include "engine/base/output_device.h"
#include "engine/print/number_output.h"
#include "engine/print/page_end.h"

namespace engine {
namespace {

struct ColourPrinter {
    int16_t device_dpi;  // the unit of the position arithmetic
    int planes;
    const char* colour_modes;
};

const ColourPrinter& printer_for(int16_t driver) {
    static constexpr ColourPrinter paintjet_printer{
        180, 3,
        "\x1B*r3U"    // three planes: red, green, blue
        "\x1B*b0M"};  // rows uncompressed
    static constexpr ColourPrinter deskjet_500c_printer{
        300, 3,
        "\x1B*r-3U"   // three planes: cyan, magenta, yellow
        "\x1B*b0M"    // rows uncompressed
        "\x1B*o2D"    // ink depletion level 2
        "\x1B*o1Q"};  // print quality: high
    static constexpr ColourPrinter deskjet_550c_printer{
        300, 4,
        "\x1B*r-4U"   // four planes: black, cyan, magenta, yellow
        "\x1B*b0M"    // rows uncompressed
        "\x1B*o2D"    // ink depletion level 2
        "\x1B*o1Q"};  // print quality: high
    if (driver == driver_paintjet) return paintjet_printer;
    if (driver == driver_deskjet_550c) return deskjet_550c_printer;
    return deskjet_500c_printer;
}

// Dots printed per row of the current job, set by its header.
struct ColourRowDots {
    int32_t dots = 0;
};
int32_t& dots_per_row() { return engine_part<ColourRowDots>().dots; }

// Dots printed per row: the placement less the columns that fall into the
// unprintable left strip (the preparation leaves those out).
int32_t printed_dots(const PrintJob& job, const PixelRect& placement) {
    const int32_t skipped = std::max(0, job.dpi * job.left_margin / 100 - placement.left);
    return std::max(0, placement.cols - skipped);
}

// The two offsets mix the job's dots and the printer's own, not by a slip:
// across, the strip in the job's dots decides and the strip in the printer's
// is taken off; down, the other way round. A page at another resolution (/DPI)
// has always been placed so and stays where it was printed; at the printer's
// own resolution the two agree.
void write_horizontal_offset(const PrintJob& job, const PixelRect& placement, const ColourPrinter& printer) {
    int32_t off = 0;
    if (job.dpi * job.left_margin / 100 < placement.left)
        off = placement.left - printer.device_dpi * job.left_margin / 100;
    if (job.driver == driver_paintjet) {
        output_write("\x1B&a");  // horizontal cursor position in decipoints
        output_decimal(off * 4 / 64 * 64);
        output_write("H");
    } else {
        output_write("\x1B*p");  // horizontal cursor position in dots; the vertical follows
        output_decimal(off);
        output_write("x");
    }
}

void write_vertical_offset(const PrintJob& job, const PixelRect& placement, const ColourPrinter& printer) {
    int32_t off = 0;
    if (printer.device_dpi * job.top_margin / 100 < placement.top)
        off = placement.top - job.dpi * job.top_margin / 100;
    if (job.driver == driver_paintjet) {
        output_write("\x1B&a");  // vertical cursor position in decipoints
        output_decimal(off * 4);
        output_write("V");
    } else {
        output_decimal(off);  // completes the ESC*p command: vertical position in dots
        output_write("Y");
    }
}

void colour_header(const PrintJob& job, const PixelRect& placement, const PixelRect&, const ImageHeader&) {
    const ColourPrinter& printer = printer_for(job.driver);
    output_write("\x1B*t");  // raster resolution
    output_decimal(job.dpi);
    output_write("R");
    output_write(printer.colour_modes);
    write_horizontal_offset(job, placement, printer);
    write_vertical_offset(job, placement, printer);

    dots_per_row() = printed_dots(job, placement);
    int32_t width = dots_per_row();
    if (job.driver == driver_paintjet) width = width / 8 * 8;
    output_write("\x1B*r");  // raster width in dots
    output_decimal(width);
    output_write("S");
    output_write("\x1B*r1A");  // start raster graphics at the cursor
}

// Whether dot index x puts ink (or, on the PaintJet, light) on a plane.
bool plane_bit(int16_t driver, int plane, uint8_t x) {
    if (driver == driver_paintjet) return (x >> (2 - plane)) & 1;
    if (driver == driver_deskjet_550c) {
        switch (plane) {
            case 0: return x == 0;                     // black
            case 1: return x == 1 || x == 2 || x == 3;  // cyan
            case 2: return x == 1 || x == 4 || x == 5;  // magenta
            default: return x == 2 || x == 4 || x == 6; // yellow
        }
    }
    return !((x >> (2 - plane)) & 1);  // cyan, magenta, yellow: the missing light
}

void pack_plane(int16_t driver, int plane, std::span<const uint8_t> dots, std::span<uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (plane_bit(driver, plane, dots[i * 8 + bit])) byte |= static_cast<uint8_t>(0x80 >> bit);
        bytes[i] = byte;
    }
}

void colour_row(const PrintJob& job, std::span<const uint8_t> row, std::span<uint8_t>) {
    const ColourPrinter& printer = printer_for(job.driver);
    const std::size_t dots = std::min(row.size(), static_cast<std::size_t>(dots_per_row()));
    // Only whole bytes are sent: the last dots of a row that does not fill one are left out.
    const std::size_t per_plane = dots / 8;
    BlockBuffer planes;
    if (per_plane > 0) {
        planes = block_buffer(static_cast<uint32_t>(dots / 2));
        if (!planes) return;  // no room for this row: it is left out
    }
    for (int plane = 0; plane < printer.planes; ++plane) {
        std::span<uint8_t> bytes(planes.get() + plane * per_plane, per_plane);
        pack_plane(job.driver, plane, row, bytes);
        // Every plane but the last fills without moving down; the last completes the row.
        output_write("\x1B*b");
        output_decimal(static_cast<int32_t>(per_plane));
        output_write(plane + 1 < printer.planes ? "V" : "W");
        output_write(bytes);
    }
}

void colour_trailer(const PrintJob&) { output_write("\x1B*rB"); }  // end raster graphics

void colour_page_end(const PrintJob&) { pcl_colour_page_end(); }

}  // namespace

const PrintDriver& pcl_colour_driver() {
    static constexpr PrintDriver driver{colour_header, colour_row, colour_trailer, colour_page_end, nullptr};
    return driver;
}

}  // namespace engine
