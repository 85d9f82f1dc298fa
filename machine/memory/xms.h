#pragma once
// The XMS driver: extended memory handed out in handles of whole kilobytes.
// Programs find it through the multiplex interrupt 2Fh (AX=4300h answers
// AL=80h, AX=4310h gives the entry in ES:BX) and then make far calls to that
// entry with the function in AH. A handle's bytes are taken from the system on
// its first move, so an unused driver costs nothing.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "machine/regs.h"

namespace machine {
class Machine;
}

namespace machine::memory {

// Error codes the driver returns in BL when AX is 0.
namespace xms_error {
constexpr uint8_t not_implemented = 0x80;
constexpr uint8_t out_of_memory = 0xA0;
constexpr uint8_t out_of_handles = 0xA1;
constexpr uint8_t invalid_handle = 0xA2;
constexpr uint8_t invalid_source_handle = 0xA3;
constexpr uint8_t invalid_source_offset = 0xA4;
constexpr uint8_t invalid_destination_handle = 0xA5;
constexpr uint8_t invalid_destination_offset = 0xA6;
constexpr uint8_t invalid_length = 0xA7;
}  // namespace xms_error

class XmsDriver {
public:
    // The driver's entry, as interrupt 2Fh AX=4310h reports it.
    static constexpr uint16_t entry_segment = 0xF000;
    static constexpr uint16_t entry_offset = 0xFE00;
    static constexpr std::size_t max_handles = 64;

    explicit XmsDriver(uint16_t total_kb);
    ~XmsDriver();
    XmsDriver(const XmsDriver&) = delete;
    XmsDriver& operator=(const XmsDriver&) = delete;

    bool present() const { return total_kb_ > 0; }
    // Interrupt 2Fh; true when the call was the driver's (AH=43h) and answered.
    bool multiplex(Regs& regs) const;
    // A far call to the entry: 00h version, 08h free memory, 09h allocate,
    // 0Ah free, 0Bh move; AX=1 on success, else AX=0 and the error in BL.
    void call(Machine& machine, Regs& regs);

    uint32_t free_kb() const;
    std::size_t handles_in_use() const { return blocks_.size(); }

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    struct Block {
        uint16_t kb = 0;
        std::unique_ptr<uint8_t, FreeDeleter> bytes;  // taken on the first move
        uint32_t size() const { return uint32_t(kb) * 1024; }
    };
    // One end of a move: a handle's bytes or a real-mode address (handle 0).
    struct MoveEnd {
        uint8_t* bytes = nullptr;  // null: conventional memory at `linear`
        uint32_t linear = 0;
    };

    void query_free(Regs& regs) const;
    void allocate(Regs& regs);
    void release(Regs& regs);
    void move(Machine& machine, Regs& regs);
    bool move_end(uint16_t handle, uint32_t offset, uint32_t length, MoveEnd* end);
    uint8_t* storage(Block& block);

    uint16_t total_kb_;
    std::map<uint16_t, Block> blocks_;  // by handle
};

}  // namespace machine::memory
