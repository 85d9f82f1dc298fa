// Hostile JPEG files through the JPEG reader: whole, and again reduced to a
// third of their size as a small view would ask; then identified, shown and
// printed through the entries. An EXIF orientation in the input sends the rows
// through the bands of a turned picture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/readers/jpeg.h"
#include "fuzz/fuzz_support.h"

namespace {

void read_reduced(const std::string& name) {
    const engine::Reader& reader = engine::jpeg_reader();
    engine::ImageHeader header{};
    header.clear_for_probe();
    if (!reader.probe(name, header) || header.width <= 0 || header.height <= 0) return;
    reader.reduce(header, static_cast<int16_t>(header.width / 3), static_cast<int16_t>(header.height / 3));
    std::vector<uint8_t> line(reader.line_size(header));
    if (reader.start(name, {}))
        for (int row = 0; row < header.height && row < 512; row += 2) reader.read_line(static_cast<int16_t>(row), line);
    reader.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.JPG");
    fuzzing::read_through(engine::jpeg_reader(), name, 512);
    read_reduced(name);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
