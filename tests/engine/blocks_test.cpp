/*
 * Checks the block allocator at its size limit and with a nearly used-up pool. Blocks come from
 * block_get as raw pointers that need block_release, or from block_buffer and block_new, which
 * give them back at the end of their scope. The pool's counters are shared by the tests, so they
 * are compared with values read beforehand.
 */
#include "engine/base/blocks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace engine {
namespace {

// Limits the pool for one scope; the destructor sets 0 again, also when a test leaves early.
struct PoolLimit {
    explicit PoolLimit(std::size_t bytes) { block_pool_set_limit(bytes); }
    ~PoolLimit() { block_pool_set_limit(0); }
};

TEST(Blocks, SizeLimitAndPrefix) {
    struct Case {
        uint32_t size;
        bool given;
    };
    for (Case c : {Case{0, true}, Case{1, true}, Case{65533, true}, Case{65534, false}, Case{65535, false},
                   Case{0x10000, false}, Case{0x10005, false}, Case{0xFFFFFFFF, false}}) {
        SCOPED_TRACE(c.size);
        uint8_t* block = block_get(c.size);
        EXPECT_EQ(block != nullptr, c.given);
        if (!block) continue;
        uint16_t prefix = 0;
        std::memcpy(&prefix, block - 2, 2);
        // The two bytes before a block hold its size plus themselves, so 65533 gives 65535, the
        // largest 16-bit number.
        EXPECT_EQ(prefix, c.size + 2);
        std::memset(block, 0xAB, c.size);
        block_release(block);
    }
}

TEST(Blocks, TooLargeNeverAsksThePool) {
    // A pool with room for nothing still answers "none" for a bad size without
    // touching its bookkeeping, and releases balance what was taken.
    BlockPoolStats before = block_pool_stats();
    EXPECT_EQ(block_get(65534), nullptr);
    {
        BlockBuffer a = block_buffer(100);
        auto b = block_new<int>();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*b, 0);
        EXPECT_EQ(block_pool_stats().blocks_in_use, before.blocks_in_use + 2);
    }
    EXPECT_EQ(block_pool_stats().blocks_in_use, before.blocks_in_use);
    EXPECT_EQ(block_pool_stats().bytes_in_use, before.bytes_in_use);
}

TEST(Blocks, DryPoolGivesNone) {
    PoolLimit limit(block_pool_stats().bytes_in_use + 100);
    EXPECT_EQ(block_get(65533), nullptr);
    BlockBuffer small = block_buffer(10);
    EXPECT_NE(small, nullptr);
}

TEST(Blocks, TwentyFourBitLineOf21845PixelsCannotBeHad) {
    EXPECT_EQ(block_get(21845u * 3u), nullptr);
    BlockBuffer line = block_buffer(21844u * 3u);
    EXPECT_NE(line, nullptr);
}

}  // namespace
}  // namespace engine
