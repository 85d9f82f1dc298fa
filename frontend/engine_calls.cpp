#include "frontend/engine_calls.h"

namespace frontend {

std::string result_code(std::string_view result) { return std::string(result.substr(0, 2)); }

}  // namespace frontend
