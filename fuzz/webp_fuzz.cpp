// Hostile WebP files through the WebP reader (broken chunks, frames off
// their canvas, cut coded data, damaged EXIF chunks), then identified, shown
// and printed through the entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/readers/webp.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.WEB");
    fuzzing::read_through(engine::webp_reader(), name, 512);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
