#include "engine/base/engine_state.h"

#include <vector>

#include "engine/base/output_device.h"

namespace engine {
namespace {

std::vector<void (*)()>& part_resets() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

void state_detail::add_part_reset(void (*reset)()) { part_resets().push_back(reset); }

EngineState& engine_state() { return engine_part<EngineState>(); }

void reset_engine_state() {
    reset_output_device();  // closes the old engine's output file on its machine
    // Last made first: a part built while another was set up goes before it.
    // By index: a part first used while another is reset joins the list fresh.
    std::vector<void (*)()>& resets = part_resets();
    for (std::size_t index = resets.size(); index-- > 0;) resets[index]();
}

}  // namespace engine
