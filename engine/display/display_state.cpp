/*
 * Hands out the shared DisplayState; a reset assigns defaults over it in place.
 */
#include "engine/display/display_state.h"

#include "engine/base/engine_state.h"

namespace engine {

DisplayState& display_state() {
    return engine_part<DisplayState>();
}

void reset_display_state() { display_state() = DisplayState{}; }

}  // namespace engine
