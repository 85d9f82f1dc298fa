#pragma once
// A decoder library opened by its soname the first time a picture needs it,
// so that a run that reads none pays nothing for it (its own start-up work
// and its dependencies' loading). Once open it stays for the process: its
// registered plug-ins and threads outlive any one job.
#include <dlfcn.h>

namespace engine {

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

}  // namespace engine
