#pragma once
// The SDL and terminal hosts live in modules of their own
// (libpixmate_host_sdl.so, libpixmate_host_term.so), loaded only when one is
// chosen: a headless run never loads SDL, X11, the sound servers or glib, and
// starts in a fraction of the time.
#include <string>
#include <vector>

#include "machine/host_link.h"
#include "machine/machine.h"

namespace host {

struct HostModuleRequest {
    std::string title;
    std::vector<machine::Key> keys;
    machine::Machine* machine = nullptr;
    std::string error;  // why the host could not start
};

// What each module exports under `open_host_symbol`: opens its host, types the
// keys ahead into the machine and hands the host over; nothing and
// `request.error` when it cannot start.
using OpenHostFunction = machine::HostLink* (*)(HostModuleRequest& request);
inline constexpr const char* open_host_symbol = "pixmate_open_host";

}  // namespace host
