/*
 * Answers the driver's detection calls and its function calls, keeping extended memory as host
 * buffers looked up by handle. A program first gets the entry address through multiplex, then each
 * request arrives in call, which picks a handler by AH. A block is only a size in the table until
 * a move touches it, when storage takes its bytes. Free memory is worked out from those sizes, so
 * it doesn't depend on which blocks have bytes.
 */
#include "machine/memory/xms.h"

#include <cstring>
#include <vector>

#include "machine/machine.h"

namespace machine::memory {
namespace {

constexpr uint8_t xms_multiplex = 0x43;
constexpr uint8_t installation_check = 0x00;
constexpr uint8_t get_entry = 0x10;
constexpr uint8_t installed = 0x80;

constexpr uint16_t xms_version = 0x0200;
constexpr uint16_t driver_revision = 0x0206;

constexpr uint32_t address_space_end = 0x100000;
constexpr uint32_t move_record_size = 16;

void succeed(Regs& regs) {
    regs.ax = 1;
    regs.set_bl(0);
}

void fail(Regs& regs, uint8_t error) {
    regs.ax = 0;
    regs.set_bl(error);
}

uint32_t dword_at(const uint8_t* record) {
    // Each byte is widened before its shift, as a promoted int would overflow for a top byte of
    // 80h or more.
    return uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 | uint32_t(record[3]) << 24;
}

uint16_t word_at(const uint8_t* record) { return static_cast<uint16_t>(record[0] | record[1] << 8); }

}  // namespace

XmsDriver::XmsDriver(uint16_t total_kb) : total_kb_(total_kb) {}

XmsDriver::~XmsDriver() = default;

bool XmsDriver::multiplex(Regs& regs) const {
    if (!present() || regs.ah() != xms_multiplex) return false;
    if (regs.al() == installation_check) {
        regs.set_al(installed);
        return true;
    }
    if (regs.al() == get_entry) {
        regs.es = entry_segment;
        regs.bx = entry_offset;
        return true;
    }
    return false;
}

void XmsDriver::call(Machine& machine, Regs& regs) {
    if (!present()) return;
    switch (regs.ah()) {
        case 0x00:
            regs.ax = xms_version;
            regs.bx = driver_revision;
            regs.dx = 0;  // no high memory area
            break;
        case 0x08: query_free(regs); break;
        case 0x09: allocate(regs); break;
        case 0x0A: release(regs); break;
        case 0x0B: move(machine, regs); break;
        default: fail(regs, xms_error::not_implemented); break;
    }
}

uint32_t XmsDriver::free_kb() const {
    uint32_t used = 0;
    for (const auto& [handle, block] : blocks_) used += block.kb;
    return used >= total_kb_ ? 0 : total_kb_ - used;
}

// Blocks are not placed at addresses, so the largest free block is all that
// is free.
void XmsDriver::query_free(Regs& regs) const {
    uint32_t free = free_kb();
    regs.ax = static_cast<uint16_t>(free);
    regs.dx = static_cast<uint16_t>(free);
    regs.set_bl(free == 0 ? xms_error::out_of_memory : 0);
}

void XmsDriver::allocate(Regs& regs) {
    if (regs.dx > free_kb()) return fail(regs, xms_error::out_of_memory);
    if (blocks_.size() >= max_handles) return fail(regs, xms_error::out_of_handles);
    // Numbers start at 1 because handle 0 means conventional memory in a move.
    uint16_t handle = 1;
    while (blocks_.count(handle)) ++handle;
    // The size is read from DX before DX is overwritten with the handle. A size of 0 is accepted
    // and still uses up a handle.
    blocks_[handle].kb = regs.dx;
    succeed(regs);
    regs.dx = handle;
}

void XmsDriver::release(Regs& regs) {
    if (blocks_.erase(regs.dx) == 0) return fail(regs, xms_error::invalid_handle);
    succeed(regs);
}

uint8_t* XmsDriver::storage(Block& block) {
    // calloc leaves untouched pages to the system.
    if (!block.bytes && block.kb > 0) block.bytes.reset(static_cast<uint8_t*>(std::calloc(block.size(), 1)));
    return block.bytes.get();
}

bool XmsDriver::move_end(uint16_t handle, uint32_t offset, uint32_t length, MoveEnd* end) {
    if (handle == 0) {
        // A segment:offset address in the real-mode address space.
        end->linear = linear(static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset));
        return uint64_t(end->linear) + length <= address_space_end;
    }
    Block& block = blocks_.at(handle);
    // The sum is taken in 64 bits: FFFFFFFEh + 4 would wrap to 2 in 32 bits and pass.
    if (uint64_t(offset) + length > block.size()) return false;
    uint8_t* bytes = storage(block);
    // No bytes means an empty block or a failed calloc; only a move of length 0 can go on.
    if (!bytes) return length == 0;
    end->bytes = bytes + offset;
    return true;
}

// The move record at DS:SI: length, source handle and offset, destination
// handle and offset. Lengths must be even.
void XmsDriver::move(Machine& machine, Regs& regs) {
    uint8_t record[move_record_size];
    machine.read_block(linear(regs.ds, regs.si), record, sizeof record);
    // The fields are packed at offsets 0, 4, 6, 10 and 12, which a plain struct with aligned
    // members would not match.
    uint32_t length = dword_at(record);
    uint16_t source_handle = word_at(record + 4);
    uint16_t destination_handle = word_at(record + 10);
    if (length % 2 != 0) return fail(regs, xms_error::invalid_length);
    if (source_handle != 0 && !blocks_.count(source_handle)) return fail(regs, xms_error::invalid_source_handle);
    if (destination_handle != 0 && !blocks_.count(destination_handle))
        return fail(regs, xms_error::invalid_destination_handle);
    MoveEnd source, destination;
    if (!move_end(source_handle, dword_at(record + 6), length, &source))
        return fail(regs, xms_error::invalid_source_offset);
    if (!move_end(destination_handle, dword_at(record + 12), length, &destination))
        return fail(regs, xms_error::invalid_destination_offset);
    // Must come before the choice below, where an empty block's null bytes would pass for a
    // conventional address.
    if (length == 0) return succeed(regs);

    if (source.bytes && destination.bytes) {
        // Both ends may lie in one block and overlap, which memcpy does not allow.
        std::memmove(destination.bytes, source.bytes, length);
    } else if (source.bytes) {
        machine.write_block(destination.linear, source.bytes, length);
    } else if (destination.bytes) {
        machine.read_block(source.linear, destination.bytes, length);
    } else {
        // Reading everything before writing keeps overlapping ranges intact; move_end has already
        // held the length to 1 MiB.
        std::vector<uint8_t> staged(length);
        machine.read_block(source.linear, staged.data(), length);
        machine.write_block(destination.linear, staged.data(), length);
    }
    succeed(regs);
}

}  // namespace machine::memory
