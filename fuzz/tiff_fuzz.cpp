// Arbitrary bytes through the TIFF reader as whole files (directory loops,
// huge counts, offsets past the end). An input that begins with "F" is
// instead the strip of a small facsimile file (its next two bytes choose the
// coding, bit order, interpretation, strip rows and width), so the run and
// mode decoders see garbage in every coding. Either way the picture is then
// identified, shown and printed through the entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/readers/tiff.h"
#include "fuzz/fuzz_support.h"

namespace {

void put(std::string& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A little-endian file whose one strip is `strip`, directory after it.
std::string facsimile_file(const uint8_t* strip, std::size_t size, uint8_t choice, uint8_t width_byte) {
    static constexpr uint16_t compressions[] = {2, 3, 4, 4};
    const uint32_t width = 1 + width_byte * 7u;
    const uint32_t directory = 8 + static_cast<uint32_t>(size);
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const std::vector<Entry> entries = {
        {256, 4, width},
        {257, 4, 32},
        {259, 3, compressions[choice % 4]},
        {262, 3, static_cast<uint32_t>((choice >> 2) & 1)},
        {266, 3, static_cast<uint32_t>(1 + ((choice >> 3) & 1))},
        {273, 4, 8},
        {278, 4, static_cast<uint32_t>(1 + (choice >> 4))},
        {279, 4, static_cast<uint32_t>(size)},
    };
    std::string file = "II";
    put(file, 42, 2);
    put(file, directory, 4);
    file.append(reinterpret_cast<const char*>(strip), size);
    put(file, static_cast<uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        put(file, e.tag, 2);
        put(file, e.type, 2);
        put(file, 1, 4);
        put(file, e.value, 4);
    }
    put(file, 0, 4);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    if (size >= 3 && data[0] == 'F') {
        const std::string file = facsimile_file(data + 3, size - 3, data[1], data[2]);
        const std::string name =
            machine.write(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "F.TIF");
        fuzzing::read_through(engine::tiff_reader(), name);
        fuzzing::identify_view_and_print(name, size);
        return 0;
    }
    const std::string name = machine.write(data, size, "F.TIF");
    fuzzing::read_through(engine::tiff_reader(), name);
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
