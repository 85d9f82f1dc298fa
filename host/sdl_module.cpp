// The entry of the SDL host module.
#include "host/host_module.h"
#include "host/sdl.h"

extern "C" machine::HostLink* pixmate_open_host(host::HostModuleRequest& request) {
    auto sdl = host::SdlHost::open(request.title, std::move(request.keys), &request.error);
    if (!sdl) return nullptr;
    sdl->type_ahead(*request.machine);
    return sdl.release();
}
