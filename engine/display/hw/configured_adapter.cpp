/*
 * Passes on the emulated machine's video configuration by reference.
 */
#include "engine/display/hw/configured_adapter.h"

namespace engine::hw {

const machine::VideoConfig& configured_video() { return machine::pc().video_config(); }

}  // namespace engine::hw
