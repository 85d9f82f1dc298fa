// Arbitrary EPS files passed through, as a print reads them: the
// "%%BoundingBox:" lines (the header's, or the last one when the header
// defers it), the drawing placed in its window and copied, in PostScript
// grey and colour, across the sheet too. Whatever the line, a box given has
// some area and edges no drawing lies beyond.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/print/eps_box.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t longest_input = 8192;
constexpr int32_t farthest_edge = 100001;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

bool within(int32_t edge) { return edge >= -farthest_edge && edge <= farthest_edge; }

void check_box(const std::optional<engine::PointBox>& box) {
    if (!box) return;
    check(box->right > box->left && box->top > box->bottom);
    check(within(box->left) && within(box->bottom) && within(box->right) && within(box->top));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > longest_input) return 0;
    static fuzzing::FuzzMachine machine;
    // The input as one line, and as a whole file.
    check_box(engine::parse_bounding_box(std::string_view(reinterpret_cast<const char*>(data), size)));
    const std::string name = machine.write(data, size, "DRAW.EPS");
    check_box(engine::read_eps_bounding_box(name));
    for (const char* switches : {" /OD1 /WL1 /WT1 /WR3 /WB2", " /OD2 /LAN", " /OD2 /SO /ES"})
        engine::QV_PRANY("/N" + name + switches + " /PRNUL");
    return 0;
}
