#pragma once
// The engine's block allocator. Every buffer of a job is one block of at most
// 65533 bytes; the two bytes before a block hold its size plus 2, which the
// release needs. The pieces come from the host pool (the C++ heap).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace engine {

constexpr uint32_t largest_block = 65533;

// A block of `size` bytes, or nullptr when the size has high bits set, is above
// 65533, or the pool cannot meet it. Contents are not cleared.
uint8_t* block_get(uint32_t size);
// Gives a block back; `block` must come from block_get and not be null.
void block_release(void* block);

// Pool bookkeeping, so tests can see that every path releases what it took and
// can make the pool run dry.
struct BlockPoolStats {
    std::size_t blocks_in_use = 0;
    std::size_t bytes_in_use = 0;
};
BlockPoolStats block_pool_stats();
// Largest total the pool hands out (bytes of the pieces); 0 = no limit.
void block_pool_set_limit(std::size_t bytes);

struct BlockDeleter {
    void operator()(void* block) const {
        if (block) block_release(block);
    }
};

// Ownership of a raw block.
using BlockBuffer = std::unique_ptr<uint8_t[], BlockDeleter>;

inline BlockBuffer block_buffer(uint32_t size) { return BlockBuffer(block_get(size)); }

// Ownership of a record that lives in a block.
template <class T>
struct BlockObjectDeleter {
    void operator()(T* object) const {
        if (!object) return;
        object->~T();
        block_release(object);
    }
};
template <class T>
using BlockObject = std::unique_ptr<T, BlockObjectDeleter<T>>;

// A value-initialised record in a new block, or nullptr (result 80 for the caller).
template <class T>
BlockObject<T> block_new() {
    static_assert(sizeof(T) <= largest_block, "record does not fit in a block");
    static_assert(alignof(T) <= 16, "blocks are 16-byte aligned");
    uint8_t* raw = block_get(sizeof(T));
    if (!raw) return nullptr;
    return BlockObject<T>(new (raw) T{});
}

}  // namespace engine
