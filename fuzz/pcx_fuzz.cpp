// Hostile PCX pictures and DCX containers through the page lookup and the
// PCX reader's four operations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/file_io.h"
#include "engine/readers/dcx.h"
#include "engine/readers/pcx.h"
#include "fuzz/fuzz_support.h"

namespace {

// Four-plane rows are as long as their plane lines, which may exceed the
// line table's size for the width.
std::size_t planar_need(const std::string& name) {
    engine::ImageHeader header{};
    header.clear_for_probe();
    if (!engine::pcx_reader().probe(name, header) || header.bytes_per_line < 0) return 0;
    return 4 * (static_cast<std::size_t>(header.bytes_per_line) + 1);
}

void read_pcx(const std::string& name) { fuzzing::read_through(engine::pcx_reader(), name, planar_need(name)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::FuzzMachine machine;
    const std::string name = machine.write(data, size, "F.PCX");
    engine::window_off();
    read_pcx(name);
    for (int16_t page : {1, 2}) {
        engine::set_window(0, -1);
        engine::DcxPage found;
        if (engine::dcx_find_page(name, page, &found) && engine::set_window(found.start, found.length)) read_pcx(name);
    }
    engine::window_off();
    return 0;
}
