// Arbitrary bytes through the TGA reader: every row read, none may crash,
// hang or touch memory outside the line buffer; then identified, shown and
// printed through the entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/readers/tga.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.TGA");
    fuzzing::read_through(engine::tga_reader(), name);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
