// Arbitrary "%%BoundingBox:" lines of an EPS file passed through: whatever
// the line, a box given has some area and edges no drawing lies beyond.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/print/eps_box.h"

namespace {

constexpr std::size_t longest_input = 300;
constexpr int32_t farthest_edge = 100001;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

bool within(int32_t edge) { return edge >= -farthest_edge && edge <= farthest_edge; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > longest_input) return 0;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto box = engine::parse_bounding_box(line);
    if (!box) return 0;
    check(box->right > box->left && box->top > box->bottom);
    check(within(box->left) && within(box->bottom) && within(box->right) && within(box->top));
    return 0;
}
