/*
 * Hands out runs of paragraphs by walking a sorted list of taken blocks and using the first gap
 * that fits.
 */
#include "machine/memory/dos_arena.h"

#include <algorithm>

namespace machine::memory {

DosArena::DosArena(uint16_t first_segment, uint16_t end_segment) : first_(first_segment), end_(end_segment) {}

uint16_t DosArena::allocate(uint16_t paragraphs) {
    if (paragraphs == 0) return 0;
    uint32_t start = first_;
    auto next = blocks_.begin();
    for (;; ++next) {
        uint32_t gap_end = next == blocks_.end() ? end_ : next->segment;
        // Blocks stay in segment order because a new one goes in before the block that ends its
        // gap; the first test keeps the unsigned subtraction from wrapping.
        if (gap_end >= start && gap_end - start >= paragraphs) {
            blocks_.insert(next, Block{start, paragraphs});
            return static_cast<uint16_t>(start);
        }
        if (next == blocks_.end()) return 0;
        start = next->segment + next->paragraphs;
    }
}

void DosArena::free(uint16_t segment) {
    auto found = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.segment == segment; });
    if (found != blocks_.end()) blocks_.erase(found);
}

}  // namespace machine::memory
