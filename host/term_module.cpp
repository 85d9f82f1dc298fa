// The entry of the terminal host module.
#include "host/host_module.h"
#include "host/term.h"

extern "C" machine::HostLink* pixmate_open_host(host::HostModuleRequest& request) {
    auto term = host::TermHost::open(std::move(request.keys), &request.error);
    if (!term) return nullptr;
    term->type_ahead(*request.machine);
    return term.release();
}
