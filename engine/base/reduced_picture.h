#pragma once
// A picture shown or printed much smaller than it is stored: a reader that
// can decode it at a reduced size (a JPEG at 1/2, 1/4 or 1/8) is told the size
// the maps need, and the maps are then built from the reduced picture. Not for
// one pixel a screen pixel or a dot (/SO): that shows the stored pixels.
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/base/crop_rule.h"
#include "engine/base/image_header.h"
#include "engine/base/reader.h"

namespace engine {

// The least size, in pixels, the reduced picture must keep.
struct WantedSize {
    int16_t cols;
    int16_t rows;
};

// Before the reader starts; only for a crop of the whole picture (a crop
// names stored pixels). `wanted` tries the job's maps on the whole picture
// (nothing when they cannot be built). When the reader reduces it, the header
// and the crop follow the reduced size.
void offer_reduced_size(const Reader& reader, int16_t scale_mode, CropEdges crop, ImageHeader& picture,
                        const std::function<std::optional<WantedSize>()>& wanted);

}  // namespace engine
