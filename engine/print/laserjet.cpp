#include "engine/print/laserjet.h"

#include <algorithm>

#include "engine/base/engine_state.h"
#include "engine/base/output_device.h"
#include "engine/print/number_output.h"
#include "engine/print/print_options.h"

namespace engine {
namespace {

// What the LaserJet was last told, so that a job sends only changes.
struct LaserJetSettingsSent {
    int16_t copies = 1;
    bool landscape = false;
};

}  // namespace

int16_t& laserjet_copies_sent() { return engine_part<LaserJetSettingsSent>().copies; }

bool& laserjet_landscape_sent() { return engine_part<LaserJetSettingsSent>().landscape; }

void laserjet_page_end() {
    output_byte(0x0C);  // a form feed ejects the page
    if (laserjet_copies_sent() != 1) {
        output_write("\x1B&l1X");  // back to one copy for whoever prints next
        laserjet_copies_sent() = 1;
    }
    if (laserjet_landscape_sent()) {
        output_write("\x1B&l0O");  // back to a portrait page for whoever prints next
        laserjet_landscape_sent() = false;
    }
}

namespace {

// How a printing resolution is announced and how its dots become the
// printer's 300-dpi position units.
struct ResolutionClass {
    int16_t up_to_dpi;
    const char* command;
    int16_t multiply;
    int16_t divide;
    // Two raster rows upwards, in 300-dpi units.
    const char* back_step;
};

constexpr ResolutionClass resolution_classes[] = {
    {75, "\x1B*t075R", 4, 1, "-8"},   // raster graphics at 75 dpi
    {100, "\x1B*t100R", 3, 1, "-6"},  // raster graphics at 100 dpi
    {150, "\x1B*t150R", 2, 1, "-4"},  // raster graphics at 150 dpi
    {300, "\x1B*t300R", 1, 1, "-2"},  // raster graphics at 300 dpi
    {600, "\x1B*t600R", 1, 2, "-1"},  // raster graphics at 600 dpi
};
// Above 600 dpi the printer is driven as at 300 dpi.
constexpr ResolutionClass above_600 = {0, "\x1B*t300R", 1, 1, "-2"};

const ResolutionClass& resolution_class(int16_t dpi) {
    for (const ResolutionClass& c : resolution_classes)
        if (dpi <= c.up_to_dpi) return c;
    return above_600;
}

int32_t to_300_dpi(int32_t dots, const ResolutionClass& c) { return dots * c.multiply / c.divide; }

// What the header decided for the rows of the current job.
struct RasterJob {
    const char* back_step = "-2";
    int32_t bytes_per_row = 0;
    bool bottom_up = false;
};

RasterJob& raster_job() {
    return engine_part<RasterJob>();
}

// Columns left out at the start of every row because they fall into the
// printer's unprintable left strip.
int32_t skipped_columns(const PrintJob& job, const PixelRect& placement) {
    const int32_t strip = job.dpi * job.left_margin / 100;
    return strip > placement.left ? strip - placement.left : 0;
}

void write_orientation(int16_t rotation) {
    switch (rotation) {
        case 90: output_write("\x1B&a270P"); break;  // print direction 270 degrees
        case 180: output_write("\x1B&a180P"); break;  // print direction 180 degrees
        case 270: output_write("\x1B&a90P"); break;   // print direction 90 degrees
        default: break;
    }
}

// Before anything marks the page: a landscape page's rows are as long as the
// sheet is high, and the printer clips them at the width of the orientation.
void write_page_orientation(bool landscape) {
    if (landscape == laserjet_landscape_sent()) return;
    laserjet_landscape_sent() = landscape;
    output_write(landscape ? "\x1B&l1O" : "\x1B&l0O");  // landscape or portrait page
}

void write_copies(int16_t copies) {
    if (copies == laserjet_copies_sent()) return;
    laserjet_copies_sent() = copies;
    output_write("\x1B&l");  // number of copies
    output_decimal(copies);
    output_write("X");
}

void laserjet_header(const PrintJob& job, const PixelRect& placement, const PixelRect&, const ImageHeader& picture) {
    RasterJob& raster = raster_job();
    raster.bottom_up = picture.bottom_up != 0;

    write_page_orientation(landscape_across_sheet(job));
    output_write("\x1B*r0F");  // raster graphics follow the page's orientation
    write_orientation(job.rotation);
    write_copies(job.copies);

    const ResolutionClass& resolution = resolution_class(job.dpi);
    output_write(resolution.command);
    raster.back_step = resolution.back_step;

    // Right of the unprintable left strip the cursor moves there; inside it
    // the cursor stays at 0 and the rows leave out the columns in the strip.
    int32_t x = 0;
    if (job.dpi * job.left_margin / 100 < placement.left)
        x = to_300_dpi(placement.left, resolution) - job.left_margin * 300 / 100;

    int32_t y = 0;
    const int32_t reference_row = raster.bottom_up ? placement.bottom : placement.top;
    if (reference_row > job.dpi * job.top_margin / 100)
        y = to_300_dpi(reference_row, resolution) - job.top_margin * 300 / 100;

    output_write("\x1B*p");  // cursor to x, y in 300-dpi units
    output_decimal(x);
    output_write("x");
    output_decimal(y);
    output_write("Y");
    output_write("\x1B*r1A");  // start raster graphics at the cursor

    raster.bytes_per_row = std::max(0, (placement.cols - skipped_columns(job, placement) + 7) / 8);
}

void laserjet_row(const PrintJob&, std::span<const uint8_t> row, std::span<uint8_t>) {
    const RasterJob& raster = raster_job();
    if (raster.bottom_up) {
        output_write("\x1B*p");  // up two raster rows: the transfer then moves down one
        output_write(raster.back_step);
        output_write("Y");
    }
    // A short row is completed with white rather than read past its end.
    const std::size_t have = std::min(row.size(), static_cast<std::size_t>(raster.bytes_per_row));
    output_write("\x1B*b");  // transfer one raster row of this many bytes
    output_padded(raster.bytes_per_row, 3);
    output_write("W");
    output_write(row.first(have));
    for (std::size_t i = have; i < static_cast<std::size_t>(raster.bytes_per_row); ++i) output_byte(0);
}

void no_trailer(const PrintJob&) {}

void laserjet_page_end_step(const PrintJob&) { laserjet_page_end(); }

void laserjet_closing(const PrintJob&) {
    output_write("\x1B&a0P");  // print direction back to 0 degrees
    output_write("\x1B*rB");   // end raster graphics
    output_write("\x1B&f1S");  // cursor back to the pushed position
    output_write("\x1B&a0C");  // cursor to column 0
    output_write("\x1B&a0R");  // cursor to row 0
    output_reset();
}

}  // namespace

const PrintDriver& laserjet_driver() {
    static constexpr PrintDriver driver{laserjet_header, laserjet_row, no_trailer, laserjet_page_end_step,
                                        laserjet_closing};
    return driver;
}

}  // namespace engine
