/*
 * Only the exact value "off" silences; unset, empty or "OFF" keep sound.
 */
#include "host/sound_setting.h"

#include <cstdlib>
#include <string_view>

namespace host {

bool sound_wanted() {
    const char* value = std::getenv("PIXMATE_SOUND");
    return value == nullptr || std::string_view(value) != "off";
}

}  // namespace host
