// Any bytes as a GIF file, read through all four operations, then
// identified, shown and printed through the entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/readers/gif.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.GIF");
    fuzzing::read_through(engine::gif_reader(), name);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
