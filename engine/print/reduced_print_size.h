#pragma once
// A picture printed much smaller than it is stored: a reader that can decode
// it at a reduced size is told the size the maps need (whatever the rotation,
// at least the larger side of the printed picture in dots both ways), and the
// maps are then built from the reduced picture. Not for one pixel a dot.
#include "engine/base/image_header.h"
#include "engine/base/reader.h"
#include "engine/print/print_job.h"

namespace engine {

// Before the reader starts; the crop must be the whole picture. The header
// and the crop follow the reduced size.
void offer_reduced_size(const Reader& reader, PrintJob& job, const PrintRect& placement, ImageHeader& picture,
                        const PageHeader& page);

}  // namespace engine
