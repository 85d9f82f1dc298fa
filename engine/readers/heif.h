#pragma once
#include <cstdint>
#include <span>

#include "engine/base/reader.h"

namespace engine {

// The HEIF readers' operations, through libheif: the primary picture of a
// HEIC file (HEVC) and of an AVIF file (AV1), turned by its rotation and
// mirroring.
const Reader& heic_reader();
const Reader& avif_reader();

// Whether a file's first bytes are a file type box whose brands name a HEIC
// or AVIF picture.
bool has_heif_brand(std::span<const uint8_t> first_bytes);

}  // namespace engine
