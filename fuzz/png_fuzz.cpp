// Hostile PNG files through the PNG reader (broken chunks, bad CRCs, short
// data, interlaced pictures larger than memory; plain pictures through the
// engine's own inflate and unfilter, the others through libpng), then
// identified, shown and printed through the entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/readers/png.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.PNG");
    fuzzing::read_through(engine::png_reader(), name, 512);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
