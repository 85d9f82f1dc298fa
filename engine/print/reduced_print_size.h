#pragma once
// A picture printed much smaller than it is stored (reduced_picture.h): the
// reader is told the larger side of the printed picture in dots both ways,
// whatever the rotation.
#include "engine/base/image_header.h"
#include "engine/base/reader.h"
#include "engine/print/print_job.h"

namespace engine {

// Before the reader starts; the crop must be the whole picture. The header
// and the crop follow the reduced size.
void offer_reduced_size(const Reader& reader, PrintJob& job, const PixelRect& placement, ImageHeader& picture,
                        const PageHeader& page);

}  // namespace engine
