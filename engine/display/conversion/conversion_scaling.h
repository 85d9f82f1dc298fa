#pragma once
// The scale modes: the output size of the picture and the source row and
// column behind every output row and column.
#include <cstdint>
#include <span>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/display/conversion/conversion.h"

namespace engine {

// Fills the first rows and cols entries of the maps (room for the window's
// rows and cols) and returns that output size, at most the window's. Expects
// a crop inside the image, a window and a screen of at least one pixel.
OutputSize build_scale_maps(const JobContext& job, const PixelRect& window, const ImageHeader& image,
                            const ScreenHeader& screen, std::span<int16_t> row_map, std::span<int16_t> column_map);

}  // namespace engine
