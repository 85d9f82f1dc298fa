#pragma once
// The Adler-32 check of zlib streams, sixteen bytes a step.
#include <cstddef>
#include <cstdint>

namespace engine {

// The check of `length` more bytes after `adler` (1 before the first byte);
// the same value as zlib's adler32.
uint32_t adler32_of(uint32_t adler, const uint8_t* data, std::size_t length);

}  // namespace engine
