#pragma once
// The registry of readers: every format the engine reads, in the order
// identification tries them.
#include <cstdint>
#include <span>

#include "engine/base/reader.h"

namespace engine {

// The readers that exist, in the order identification tries them.
std::span<const Reader> identification_order();
const Reader* reader_for_format(int16_t format_code);

}  // namespace engine
