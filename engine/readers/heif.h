#pragma once
#include "engine/base/reader.h"

namespace engine {

// The HEIF readers' operations, through libheif: the primary picture of a
// HEIC file (HEVC) and of an AVIF file (AV1), turned by its rotation and
// mirroring.
const Reader& heic_reader();
const Reader& avif_reader();

}  // namespace engine
