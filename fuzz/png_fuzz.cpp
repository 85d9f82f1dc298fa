// Hostile PNG files through the PNG reader (broken chunks, bad CRCs, short
// data, interlaced pictures larger than memory).
#include <cstddef>
#include <cstdint>

#include "engine/readers/png.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    fuzzing::read_through(engine::png_reader(), machine.write(data, size, "F.PNG"), 0, 512);
    return 0;
}
