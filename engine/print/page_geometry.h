#pragma once
// Where the picture goes on the page and which part of the source is printed.
#include "engine/base/image_header.h"
#include "engine/print/print_job.h"

namespace engine {

// Fills the page's size in dots into `page` and the window in dots into
// `placement`; corrects out-of-page edges and windows wholly inside an
// unprintable margin, recording 3, 4, 5, 6 or 35 in job.result.
void page_geometry(PrintJob& job, PixelRect& placement, PageHeader& page);

// Applies the crop defaults and checks to `picture` (7, 8), mirrors the rows
// of a bottom-up picture, takes the picture's resolution as dpi with /RES and
// checks the rotation (16).
void clip_crop(const ImageHeader& picture, PrintJob& job);

// A rotation other than 0, 90, 180 or 270 degrees (negative ones too) records
// 16 in `result` and becomes 0: PostScript and the LaserJet know no other.
void check_rotation(int16_t& rotation, int16_t& result);

}  // namespace engine
