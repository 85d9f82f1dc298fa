/*
 * Keeps the memory in one zero-filled block that bytes() allocates when a write first needs it;
 * reads look at bytes_ directly and so never allocate.
 */
#include "machine/memory/conventional_memory.h"

#include <algorithm>
#include <cstring>

namespace machine::memory {

uint8_t* ConventionalMemory::bytes() {
    // calloc leaves untouched pages to the system, so an unused machine costs
    // only what it writes.
    if (!bytes_) bytes_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
    return bytes_.get();
}

uint8_t ConventionalMemory::read(uint32_t address) const {
    if (address >= size || !bytes_) return 0;
    return bytes_.get()[address];
}

void ConventionalMemory::write(uint32_t address, uint8_t value) {
    if (address >= size) return;
    // If the allocation fails the write is dropped and reads still give 0; the next write tries
    // again.
    if (uint8_t* memory = bytes()) memory[address] = value;
}

void ConventionalMemory::read_block(uint32_t address, uint8_t* out, std::size_t count) const {
    if (address >= size) return;
    // The check above keeps the subtraction from wrapping: 4 bytes from 9FFFEh give n = 2.
    std::size_t n = std::min<std::size_t>(count, size - address);
    if (bytes_)
        std::memcpy(out, bytes_.get() + address, n);
    else
        std::memset(out, 0, n);
}

void ConventionalMemory::write_block(uint32_t address, const uint8_t* data, std::size_t count) {
    if (address >= size) return;
    std::size_t n = std::min<std::size_t>(count, size - address);
    if (uint8_t* memory = bytes()) std::memcpy(memory + address, data, n);
}

}  // namespace machine::memory
