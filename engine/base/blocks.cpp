#include "engine/base/blocks.h"

#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// Pieces are obtained 16 bytes larger than asked so that the block after the
// size prefix stays aligned for any record; the prefix is the two bytes right
// before the block.
constexpr std::size_t piece_header = 16;

struct Pool {
    BlockPoolStats stats;
    std::size_t limit = 0;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

uint8_t* block_get(uint32_t size) {
    if ((size >> 16) != 0 || size > largest_block) return nullptr;
    std::size_t piece = size + piece_header;
    Pool& p = pool();
    if (p.limit != 0 && p.stats.bytes_in_use + piece > p.limit) return nullptr;
    auto* raw = static_cast<uint8_t*>(std::malloc(piece));
    if (!raw) return nullptr;
    uint16_t prefix = static_cast<uint16_t>(size + 2);
    std::memcpy(raw + piece_header - 2, &prefix, 2);
    p.stats.blocks_in_use += 1;
    p.stats.bytes_in_use += piece;
    return raw + piece_header;
}

void block_release(void* block) {
    auto* bytes = static_cast<uint8_t*>(block);
    uint16_t prefix = 0;
    std::memcpy(&prefix, bytes - 2, 2);
    Pool& p = pool();
    p.stats.blocks_in_use -= 1;
    p.stats.bytes_in_use -= (prefix - 2u) + piece_header;
    std::free(bytes - piece_header);
}

BlockPoolStats block_pool_stats() { return pool().stats; }

void block_pool_set_limit(std::size_t bytes) { pool().limit = bytes; }

}  // namespace engine
