#pragma once
#include "engine/core/readers.h"

namespace engine {

// The PCX reader's four operations.
const Reader& pcx_reader();

}  // namespace engine
