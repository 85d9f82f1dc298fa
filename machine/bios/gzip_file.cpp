/*
 * Inflates a file through zlib in 16 KB pieces into one vector, which is returned at end of file.
 */
#include "machine/bios/gzip_file.h"

#include <zlib.h>

#include <memory>

namespace machine::bios {
namespace {

struct GzipCloser {
    void operator()(gzFile file) const { gzclose(file); }
};

}  // namespace

std::optional<std::vector<uint8_t>> read_gzip_file(const std::string& path, std::size_t limit) {
    std::unique_ptr<gzFile_s, GzipCloser> file(gzopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        int n = gzread(file.get(), chunk, sizeof chunk);
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        // Tested before the append, so the vector stays within the limit however far a small file
        // expands.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

}  // namespace machine::bios
