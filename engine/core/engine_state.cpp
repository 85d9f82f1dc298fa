#include "engine/core/engine_state.h"

#include "engine/core/file_io.h"
#include "engine/core/memory_images.h"
#include "engine/core/mouse_command.h"
#include "engine/display/display_state.h"
#include "engine/display/font.h"

namespace engine {

EngineState& engine_state() {
    static EngineState state;
    return state;
}

void reset_engine_state() {
    engine_state() = EngineState{};
    reset_file_io();
    reset_display_state();
    release_font();  // a font kept with /FK belongs to the engine that loaded it
    reset_memory_images();
    reset_mouse_state();
}

}  // namespace engine
