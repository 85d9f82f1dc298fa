#pragma once
// A picture shown much smaller than it is stored (reduced_picture.h): the
// reader is told the size of the screen conversion's maps.
#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/base/reader.h"

namespace engine {

// Before the reader starts; the crop must be the whole picture (a crop names
// stored pixels). The header and the crop follow the reduced size.
void offer_reduced_size(const Reader& reader, JobContext& job, const PixelRect& window, ImageHeader& image,
                        const ScreenHeader& screen);
}  // namespace engine
