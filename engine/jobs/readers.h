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

// The formats a file's first bytes name, each known by its signature; a new
// format (a reader or not) gets its row in this one table in readers.cpp.
enum class Signature { none, tiff, jpeg, png, gif, bmp, pcx, dcx, webp, heif };
Signature signature_of(std::span<const uint8_t> first_bytes);
// Bytes `signature_of` looks at: up to a BMP's information header size.
constexpr std::size_t signature_bytes = 18;

// Runs `reader`'s probe, except that a reader without a signature of its own
// (TGA) never takes a file whose first bytes carry another format's.
bool reader_accepts(const Reader& reader, std::string_view name, ImageHeader& header);
// The order the view tries when the extension names no reader or its reader
// refuses: memory images first, and PCX before TIFF.
std::span<const Reader* const> view_order();
// The reader of a format code, memory images included; nullptr for none.
const Reader* reader_for_format(int16_t format_code);

// Starts `reader` (none fails) on the job's file: /FIX asks for the other
// TIFF bit order. A reader that does not start has been finished again.
StartResult start_reader(const Reader* reader, std::string_view name, bool alternative_bit_order);

}  // namespace engine
