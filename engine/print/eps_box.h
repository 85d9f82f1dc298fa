#pragma once
// The %%BoundingBox an Encapsulated PostScript file gives for its drawing.
#include <optional>
#include <string_view>

#include "engine/print/ps_document.h"

namespace engine {

// The box of the file's header comments (or, when the header defers it with
// "(atend)", the last one in the file), in whole points, fractions rounded
// outward; nothing when the file gives no box of some area.
std::optional<PointBox> read_eps_bounding_box(std::string_view name);

// One "%%BoundingBox: llx lly urx ury" line, or nothing.
std::optional<PointBox> parse_bounding_box(std::string_view line);

}  // namespace engine
