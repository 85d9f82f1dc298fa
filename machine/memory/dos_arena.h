#pragma once
// The part of conventional memory that DOS hands out in paragraphs (16 bytes),
// first fit, for the buffers the program gives to BIOS calls.
#include <cstdint>
#include <vector>

namespace machine::memory {

class DosArena {
public:
    // Segments first_segment .. end_segment - 1 are free at the start.
    DosArena(uint16_t first_segment, uint16_t end_segment);

    // The segment of a new block, 0 when no gap is large enough (or none asked).
    uint16_t allocate(uint16_t paragraphs);
    // Frees the block that starts at `segment`; any other segment is ignored.
    void free(uint16_t segment);

private:
    struct Block {
        uint32_t segment;
        uint32_t paragraphs;
    };
    uint32_t first_;
    uint32_t end_;
    std::vector<Block> blocks_;  // by segment
};

}  // namespace machine::memory
