#pragma once
// Engine-wide state that outlives a call, set up on first use.
#include <cstdint>

namespace engine {

struct EngineState {
    int16_t current_mode = 41;  // engine video mode last set (41 until a mode has been set)
};

EngineState& engine_state();
// Back to the state of a freshly started engine (tests, a new machine).
void reset_engine_state();

}  // namespace engine
