#pragma once
// The registry of readers: every reader the engine has, and the two orders in
// which they are tried.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/base/reader.h"

namespace engine {

// The file readers in the order identification tries them: the identify
// entries, the view's reader of the named extension, and the print job.
std::span<const Reader> identification_order();
// The order the view tries when the extension names no reader or its reader
// refuses: memory images first, and PCX before TIFF.
std::span<const Reader* const> view_order();
// The reader of a format code, memory images included; nullptr for none.
const Reader* reader_for_format(int16_t format_code);

// Starts `reader` (none fails) on the job's file: /FIX asks for the other
// TIFF bit order. A reader that does not start has been finished again.
StartResult start_reader(const Reader* reader, std::string_view name, bool alternative_bit_order);

}  // namespace engine
