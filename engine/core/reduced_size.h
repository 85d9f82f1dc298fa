#pragma once
// A picture shown much smaller than it is stored: a reader that can decode it
// at a reduced size (a JPEG at 1/2, 1/4 or 1/8) is told the size the maps
// need, and the maps are then built from the reduced picture. Not for one
// pixel a screen pixel (/SO).
#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/base/reader.h"

namespace engine {

// Before the reader starts; the crop must be the whole picture (a crop names
// stored pixels). The header and the crop follow the reduced size.
void offer_reduced_size(const Reader& reader, JobContext& job, const ViewWindow& window, ImageHeader& image,
                        const ScreenHeader& screen);
}  // namespace engine
