#pragma once
// Compressed bytes of TIFF strips: the table that reverses each byte's bits
// (for files written least significant bit first), and the PackBits rows
// decoded from a strip.
#include <cstdint>
#include <span>

#include "engine/readers/byte_source.h"

namespace engine {

// Each byte's bits reversed.
const ByteTable& reversed_bit_order();

// One PackBits row: fills `row` completely; false when the strip ends first
// (the rest of the row is then 0). Literal bytes beyond the row are taken
// and dropped so the next row starts where the coder meant it to.
bool unpack_packbits_row(ByteSource& input, std::span<uint8_t> row);

}  // namespace engine
