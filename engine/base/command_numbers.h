#pragma once
// The decimal numbers of the command strings.
#include <cstdint>
#include <string_view>

namespace engine {

// Signed 16-bit decimal: optional "+" or "-", digits up to the first
// non-digit; no digits gives 0; wraps at 16 bits.
int16_t read_number(std::string_view text);
// Signed 32-bit decimal: optional "-", digits up to the first non-digit; wraps at 32 bits.
int32_t read_long(std::string_view text);

}  // namespace engine
