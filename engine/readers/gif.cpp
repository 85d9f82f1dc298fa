#include "engine/readers/gif.h"

namespace engine {
namespace {

// Not read yet: the probe refuses every file.
bool probe(std::string_view, ImageHeader&) { return false; }
bool start(std::string_view) { return false; }
int read_line(int16_t, uint8_t*) { return 0; }
void finish() {}

}  // namespace

const Reader& gif_reader() {
    static const Reader reader{format_gif, "GIF", probe, start, read_line, finish};
    return reader;
}

}  // namespace engine
