#include "host/make_host.h"

#include "host/headless.h"
#include "host/sdl.h"
#include "host/term.h"

namespace host {

std::string_view default_host_name() { return display_present() ? "sdl" : "term"; }

std::unique_ptr<machine::HostLink> make_host(std::string_view name, machine::Machine& machine, HostSettings settings,
                                             std::string* error) {
    if (name == "headless") {
        auto headless = std::make_unique<HeadlessHost>(std::move(settings.keys));
        headless->type_ahead(machine);
        return headless;
    }
    if (name == "sdl") {
        auto sdl = SdlHost::open(settings.title, std::move(settings.keys), error);
        if (sdl) sdl->type_ahead(machine);
        return sdl;
    }
    if (name == "term") {
        auto term = TermHost::open(std::move(settings.keys), error);
        if (term) term->type_ahead(machine);
        return term;
    }
    if (error) *error = "no host named " + std::string(name);
    return nullptr;
}

}  // namespace host
