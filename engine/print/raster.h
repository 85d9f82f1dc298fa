#pragma once
// Printer rows from source rows: the scaling maps, built once per job, and the
// conversion of one row into the driver's pixel form. One job at a time.
#include <cstdint>
#include <span>

#include "engine/base/image_header.h"
#include "engine/print/print_job.h"

namespace engine {

// Frees the previous maps, fills `scaled` (rows and cols of the picture in
// dots), builds the column and row maps by job.scale_mode, moves `placement`
// for a rotated best fit, builds the colour cube for drivers 3 to 5 and the
// zeroed error rows. 0 when memory runs out (nothing stays allocated).
int prepare_maps(const PrintJob& job, PixelRect& placement, PixelRect& scaled, const ImageHeader& picture,
                 const PageHeader& page);

// PostScript at the picture's own resolution: `samples` (the crop's
// position) gets one sample per source pixel of the crop, but never more in
// either axis than `placement` (the picture on paper) has dots; an axis with
// more pixels is mapped onto those dots as a stretch maps it, each axis on its
// own. Rebuilds the maps as prepare_maps does; 0 when memory runs out.
int prepare_sample_maps(const PrintJob& job, const PixelRect& placement, PixelRect& samples,
                        const ImageHeader& picture, const PageHeader& page);

// The source row that feeds output row `r`.
int16_t source_row(int32_t r);

// One source row, as the reader delivered it (a 4-bit row's planes are
// turned into indices in a row of the job's own), into one printer row of the
// driver's form; the source row is not changed. Dots beyond either buffer or
// the maps are not touched.
void convert_row(std::span<const uint8_t> source, std::span<uint8_t> printer, const ImageHeader& picture,
                 const PixelRect& placement, const PrintJob& job);

// Releases the maps, the colour cube and the error rows; safe at any time.
void free_maps();

// The column map of the current job (empty when none); for tests.
std::span<const int16_t> column_map();

}  // namespace engine
