/*
 * Decides from two environment variables whether a display exists; an empty value counts as unset.
 */
#include "host/display.h"

#include <cstdlib>

namespace host {

namespace {
bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}
}  // namespace

bool display_present() { return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"); }

}  // namespace host
