#include "engine/display/display_state.h"

namespace engine {

DisplayState& display_state() {
    static DisplayState state;
    return state;
}

void reset_display_state() { display_state() = DisplayState{}; }

}  // namespace engine
