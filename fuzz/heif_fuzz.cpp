// Hostile HEIF files through the HEIC and AVIF readers (broken boxes, cut
// coded data, pictures larger than their boxes say), then identified, shown
// and printed through the entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/readers/heif.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.HEI");
    fuzzing::read_through(engine::heic_reader(), name, 512);
    fuzzing::read_through(engine::avif_reader(), name, 512);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
