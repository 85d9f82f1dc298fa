#pragma once
// The PC's 640 KiB of conventional memory: the interrupt vector table, the BIOS
// data area at 0040:0000 and the buffers programs hand to BIOS calls. Taken
// from the system on the first write; until then every byte reads 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace machine::memory {

class ConventionalMemory {
public:
    static constexpr uint32_t size = 0xA0000;

    // Addresses at or beyond `size` read 0 and take no writes.
    uint8_t read(uint32_t address) const;
    void write(uint32_t address, uint8_t value);
    // Copies the part of the run that lies below `size`; the rest of `out` is
    // left alone.
    void read_block(uint32_t address, uint8_t* out, std::size_t count) const;
    void write_block(uint32_t address, const uint8_t* data, std::size_t count);

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    uint8_t* bytes();

    std::unique_ptr<uint8_t, FreeDeleter> bytes_;
};

}  // namespace machine::memory
