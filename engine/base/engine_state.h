#pragma once
// Engine-wide state that outlives a call, set up on first use. Every module
// keeps its single-instance record as an engine part, so that one reset gives
// a whole new engine (tests, a new machine).
#include <cstdint>
#include <memory>

#include "engine/base/video_modes.h"

namespace engine {

namespace state_detail {
// Remembers how to put one part back to its fresh value.
void add_part_reset(void (*reset)());
}  // namespace state_detail

// The engine's one record of type `Part`, value-initialised on first use and
// again by reset_engine_state. Each module gives its record a type of its own.
template <class Part>
Part& engine_part() {
    static Part part{};
    // Built anew in place: references to the part stay good, and records that
    // cannot be assigned (a library's decoder session) are reset too.
    static const bool registered = (state_detail::add_part_reset([] {
                                        std::destroy_at(&part);
                                        std::construct_at(&part);
                                    }),
                                    true);
    (void)registered;
    return part;
}

struct EngineState {
    int16_t current_mode = default_view_mode;  // engine video mode last set
};

EngineState& engine_state();
// Back to the state of a freshly started engine: the output device of the old
// one is closed, then every engine part is made fresh. The block pool beneath
// them stays (it holds no state of a job), and so does the text the C entry
// last answered, which its caller may still be reading.
void reset_engine_state();

}  // namespace engine
