#pragma once
// A library of the system opened by its soname the first time it is needed
// (a picture decoder, the CUPS client), so that a run that needs none pays
// nothing for it: its own start-up work and the loading of its dependencies.
// Once open it stays for the process: its registered plug-ins, threads and
// connections outlive any one job.
#include <dlfcn.h>

namespace machine {

class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }

    // Points `function` at the library's function of that name; false when
    // the library or the function is missing.
    template <typename Function>
    bool find(Function*& function, const char* name) const {
        function = handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
        return function != nullptr;
    }

private:
    void* handle_;
};

}  // namespace machine
