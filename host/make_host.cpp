#include "host/make_host.h"

#include <dlfcn.h>

#include "host/display.h"
#include "host/headless.h"
#include "host/installation.h"
#include "host/host_module.h"

namespace host {

namespace {

// A full path, found from the program's own (a sanitizer's dlopen would not
// search the run path of its caller).
std::string module_path(const char* library) {
    const auto folder = module_folder();
    return folder ? (*folder / library).string() : std::string(library);
}

// Loads a host module and opens its host. The module stays loaded to the end
// of the process: the host's code lives in it.
std::unique_ptr<machine::HostLink> open_module_host(const char* library, HostModuleRequest request,
                                                    std::string* error) {
    const std::string path = module_path(library);
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        if (error) *error = "cannot load " + path + ": " + dlerror();
        return nullptr;
    }
    auto open = reinterpret_cast<OpenHostFunction>(dlsym(module, open_host_symbol));
    if (!open) {
        if (error) *error = std::string(library) + " is no host module";
        return nullptr;
    }
    std::unique_ptr<machine::HostLink> link(open(request));
    if (!link && error) *error = request.error;
    return link;
}

}  // namespace

std::string_view default_host_name() { return display_present() ? "sdl" : "term"; }

std::unique_ptr<machine::HostLink> make_host(std::string_view name, machine::Machine& machine, HostSettings settings,
                                             std::string* error) {
    if (name == "headless") {
        auto headless = std::make_unique<HeadlessHost>(std::move(settings.keys));
        headless->type_ahead(machine);
        return headless;
    }
    if (name == "sdl" || name == "term") {
        HostModuleRequest request{std::move(settings.title), std::move(settings.keys), &machine, {}};
        return open_module_host(name == "sdl" ? "libpixmate_host_sdl.so" : "libpixmate_host_term.so",
                                std::move(request), error);
    }
    if (error) *error = "no host named " + std::string(name);
    return nullptr;
}

}  // namespace host
