#pragma once
// Writes the machine's picture as a PNG file.
#include <string>

#include "machine/render.h"

namespace host {

// Writes `image` (8-bit RGB) to `path`; false and a one-line reason in `error`
// when the picture is empty or the file cannot be written.
bool write_png(const std::string& path, const machine::RgbImage& image, std::string* error);

}  // namespace host
