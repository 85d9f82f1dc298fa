// Hostile PCX pictures and DCX containers through the page lookup and the
// PCX reader's four operations, then identified, shown and printed through
// the entries (a DCX as its first page).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/file_window.h"
#include "engine/readers/dcx.h"
#include "engine/readers/pcx.h"
#include "fuzz/fuzz_support.h"

namespace {

void read_pcx(const std::string& name) { fuzzing::read_through(engine::pcx_reader(), name); }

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
    fuzzing::identify_view_and_print(name, size);
    return 0;
}
