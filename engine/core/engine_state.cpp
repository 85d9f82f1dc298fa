#include "engine/core/engine_state.h"

#include "engine/core/file_io.h"
#include "engine/display/display_state.h"

namespace engine {

EngineState& engine_state() {
    static EngineState state;
    return state;
}

void reset_engine_state() {
    engine_state() = EngineState{};
    reset_file_io();
    reset_display_state();
}

}  // namespace engine
