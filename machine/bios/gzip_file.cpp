#include "machine/bios/gzip_file.h"

#include <dlfcn.h>
#include <zlib.h>

#include <memory>

namespace machine::bios {
namespace {

// zlib is taken from the system's shared library when a file is read, so
// that the machine library links without it; where it is missing, font
// files count as missing.
constexpr const char* zlib_name = "libz.so.1";

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};

struct Zlib {
    std::unique_ptr<void, LibraryCloser> library;
    decltype(&::gzopen) open = nullptr;
    decltype(&::gzread) read = nullptr;
    decltype(&::gzclose) close = nullptr;
};

template <typename Function>
Function symbol(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

std::optional<Zlib> load_zlib() {
    Zlib z;
    z.library.reset(dlopen(zlib_name, RTLD_NOW | RTLD_LOCAL));
    if (!z.library) return std::nullopt;
    z.open = symbol<decltype(z.open)>(z.library.get(), "gzopen");
    z.read = symbol<decltype(z.read)>(z.library.get(), "gzread");
    z.close = symbol<decltype(z.close)>(z.library.get(), "gzclose");
    if (!z.open || !z.read || !z.close) return std::nullopt;
    return z;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_gzip_file(const std::string& path, std::size_t limit) {
    std::optional<Zlib> z = load_zlib();
    if (!z) return std::nullopt;
    auto close = [&](gzFile file) { z->close(file); };
    std::unique_ptr<gzFile_s, decltype(close)> file(z->open(path.c_str(), "rb"), close);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        int n = z->read(file.get(), chunk, sizeof chunk);
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

}  // namespace machine::bios
