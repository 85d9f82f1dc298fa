// Any bytes as a GIF file, read through all four operations.
#include <cstddef>
#include <cstdint>

#include "engine/readers/gif.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    fuzzing::read_through(engine::gif_reader(), machine.write(data, size, "F.GIF"));
    return 0;
}
