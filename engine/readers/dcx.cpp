#include "engine/readers/dcx.h"

namespace engine {

// Containers are not read yet: every file is taken as a plain picture.
bool dcx_find_page(std::string_view, int16_t, DcxPage*) { return false; }

}  // namespace engine
