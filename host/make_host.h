#pragma once
// Makes the host that shows the machine, by name: "headless", "sdl" or "term".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host_link.h"
#include "machine/machine.h"

namespace host {

struct HostSettings {
    std::string title = "pixmate";         // the window's title
    std::vector<machine::Key> keys;        // typed before anything a person types
};

// The host a person sees the program on: "sdl" when a display is present
// ($DISPLAY or $WAYLAND_DISPLAY), "term" otherwise.
std::string_view default_host_name();

// Makes the named host and types the scripted keys ahead into the machine's
// keyboard buffer, as far as it holds them (the host hands over the rest as
// the program waits). The caller attaches it. Nothing and a one-line reason
// for an unknown name or a host that cannot start.
std::unique_ptr<machine::HostLink> make_host(std::string_view name, machine::Machine& machine, HostSettings settings,
                                             std::string* error);

}  // namespace host
