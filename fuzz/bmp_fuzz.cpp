// Hostile BMP files through the BMP reader's four operations, rows in order
// and then backwards (the reader seeks, or decodes runs again from the start),
// then identified, shown and printed through the entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/readers/bmp.h"
#include "fuzz/fuzz_support.h"

namespace {

void read_backwards(const std::string& name) {
    const engine::Reader& reader = engine::bmp_reader();
    engine::ImageHeader header{};
    header.clear_for_probe();
    if (!reader.probe(name, header) || header.width <= 0 || header.height <= 0) return;
    std::vector<uint8_t> line(reader.line_size(header));
    if (reader.start(name, {})) {
        int last = header.height - 1;
        for (int row = last; row >= 0 && row > last - 64; row -= 3) reader.read_line(static_cast<int16_t>(row), line);
    }
    reader.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.BMP");
    fuzzing::read_through(engine::bmp_reader(), name);
    read_backwards(name);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
