#pragma once
// The print job record shared by the job driver, the raster preparation and
// the printer drivers, and the driver interface the job calls.
//
// Drivers 0-5 (driver_for, driver_table.cpp) and the EPS hooks are
// implemented in laserjet.*, pcl_colour.*, postscript.* and eps.*.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/base/pixel_rect.h"
#include "engine/base/video_modes.h"

namespace engine {

// Describes the page for the preparation step: height and width in dots,
// both resolution values = dpi, bits_per_pixel = output_bits, planes 1.
using PageHeader = ImageHeader;

// One QV_PRANY call. Distances on paper are hundredths of an inch, paper
// sizes tenths of an inch; dots are printer dots at `dpi`.
struct PrintJob {
    int16_t win_left = 0;
    int16_t win_top = 0;
    int16_t win_right = -1;   // given value - 1; -1 the page's right edge
    int16_t win_bottom = -1;  // given value - 1; -1 the page's bottom edge
    FixedText<64> file_name;
    FixedText<64> output_name;
    int16_t scale_mode = scale_best_fit;  // best fit, stretch or size to size
    int16_t result = 0;
    int16_t use_image_dpi = 0;
    int16_t dpi = 300;
    int16_t eject = 1;
    int16_t flush_network = 0;
    int16_t print_screen = 0;
    int16_t screen_mode = default_view_mode;
    int16_t adapter = -1;
    int16_t brightness = 0;
    int16_t verify = 0;
    int16_t reverse = 0;
    int16_t dither = 1;
    int16_t copies = 1;
    int32_t file_offset = 0;
    int32_t file_length = -1;
    int16_t page_number = 1;
    int16_t is_dcx = 0;
    int16_t paper_height = 110;
    int16_t left_margin = 33;
    int16_t top_margin = 53;
    // crop_top, crop_bottom, crop_left, crop_right, crop_rows, crop_cols;
    // -1 in bottom or right means the last row or column.
    PixelRect crop{0, -1, 0, -1, 0, 0};
    int16_t rotation = 0;
    int16_t paper_width = 85;
    int16_t landscape = 0;
    int16_t sheet_width = 85;
    int16_t sheet_height = 110;
    int16_t driver = 0;
    int16_t dpi_given = 0;
    int16_t output_bits = 1;
    int16_t paper_code = 2;
    int16_t tiff_fix = 0;
    // Which switches were given, for the driver defaults.
    int16_t dither_given = 0;
    int16_t left_margin_given = 0;
    int16_t top_margin_given = 0;
    int16_t name_refused = 0;  // the /N or /PR name did not fit: nothing is printed
};

// The operations of one printer driver, called in this order by the job.
struct PrintDriver {
    // `placement`: the picture on paper in dots (after it shrank to the scaled
    // picture). `samples`: rows = printer rows that will be sent, cols = dots
    // per printer row (equal to the placement's size except for PostScript at
    // the picture's own resolution: the crop's size, but never more than the
    // placement's either way). `picture`: for bottom_up.
    void (*driver_header)(const PrintJob& job, const PixelRect& placement, const PixelRect& samples,
                          const ImageHeader& picture);
    // One printer row as convert_row left it: (output_bits + 7) / 8 x
    // samples.cols bytes. `hex_line` is 2 x samples.cols + 4 bytes of scratch
    // for PostScript, empty for the others.
    void (*driver_row)(const PrintJob& job, std::span<const uint8_t> row, std::span<uint8_t> hex_line);
    void (*driver_trailer)(const PrintJob& job);
    // Called only when the job ejects the page.
    void (*driver_page_end)(const PrintJob& job);
    // Called last, whether or not the page was ejected; the LaserJet's
    // closing sequence. May be null. The job closes the output afterwards
    // (closing it twice is harmless).
    void (*driver_closing)(const PrintJob& job);
};

// The printer drivers by their /OD number.
enum PrinterDriver : int16_t {
    driver_laserjet = 0,
    driver_postscript_colour = 1,
    driver_postscript_grey = 2,
    driver_paintjet = 3,
    driver_deskjet_500c = 4,
    driver_deskjet_550c = 5,
};
constexpr int16_t last_driver = driver_deskjet_550c;

// The driver for /OD0 to /OD5; `driver` must be 0..5.
const PrintDriver& driver_for(int16_t driver);
bool is_postscript(int16_t driver);
bool is_colour_ink_jet(int16_t driver);

// Encapsulated PostScript pass-through: true when the file (or the name with
// ".eps" appended when it has no extension) begins with "%!P".
bool eps_probe(std::string_view name);
// Writes the page; sets job.result to 60 or 80 on failure.
void eps_copy(PrintJob& job, const PixelRect& placement);

}  // namespace engine
