// Arbitrary bytes through the TGA reader: every row read, none may crash,
// hang or touch memory outside the pipeline's line buffer.
#include <cstddef>
#include <cstdint>

#include "engine/readers/tga.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    fuzzing::read_through(engine::tga_reader(), machine.write(data, size, "F.TGA"));
    return 0;
}
