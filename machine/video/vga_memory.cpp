/*
 * Carries out CPU reads and writes on the one byte array behind both views of video memory. A
 * planar read fills the four latches, and a later planar write mixes them with the CPU byte, so
 * the order of reads and writes matters. Packed accesses leave the latches alone. Every write path
 * goes through bytes(), which creates the array when it is first needed.
 */
#include "machine/video/vga_memory.h"

#include <algorithm>
#include <cstring>

namespace machine::video {
namespace {

// Expects a count of 0-7. 81h rotated by 1 becomes C0h.
uint8_t rotate_right(uint8_t value, uint8_t count) {
    return count == 0 ? value : static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

uint8_t combine(uint8_t data, uint8_t latch, uint8_t function) {
    switch (function) {
        case 1: return data & latch;
        case 2: return data | latch;
        case 3: return data ^ latch;
        default: return data;
    }
}

}  // namespace

uint8_t* VgaMemory::bytes() {
    // The zeroed allocation matches what reads report before the array exists. If it fails the
    // pointer stays null, the write is dropped and the next one tries again.
    if (!bytes_) bytes_.reset(static_cast<uint8_t*>(std::calloc(size_, 1)));
    return bytes_.get();
}

uint8_t VgaMemory::read_planar(uint32_t offset, const GraphicsController& gc) {
    if (offset >= plane_size()) return 0xFF;
    // All four latches are loaded in both read modes, because a write in mode 1 copies them to
    // move four planes at once.
    for (int p = 0; p < 4; ++p) latches_[p] = plane_byte(p, offset);
    if (!gc.colour_compare_read()) return latches_[gc.read_map()];
    // Read mode 1: a bit is set where every plane that counts matches the
    // colour compare value.
    uint8_t result = 0xFF;
    // With a compare value of 5, a bit stays set where planes 0 and 2 hold 1 and planes 1 and 3
    // hold 0. Planes outside the don't-care register are skipped; if it is 0, the result is FFh.
    for (int p = 0; p < 4; ++p) {
        if (!(gc.colour_dont_care() & (1 << p))) continue;
        uint8_t wanted = (gc.colour_compare() & (1 << p)) ? 0xFF : 0x00;
        result &= static_cast<uint8_t>(~(latches_[p] ^ wanted));
    }
    return result;
}

void VgaMemory::write_planar(uint32_t offset, uint8_t value, const GraphicsController& gc, uint8_t map_mask) {
    if (offset >= plane_size() || !(map_mask & 0x0F)) return;
    uint8_t* memory = bytes();
    if (!memory) return;
    uint8_t rotated = rotate_right(value, gc.rotate_count());
    for (int p = 0; p < 4; ++p) {
        if (!(map_mask & (1 << p))) continue;
        uint8_t plane_bit = static_cast<uint8_t>(1 << p);
        uint8_t latch = latches_[p];
        uint8_t data = 0;
        uint8_t mask = gc.bit_mask();
        switch (gc.write_mode()) {
            case 0:
                data = (gc.enable_set_reset() & plane_bit) ? ((gc.set_reset() & plane_bit) ? 0xFF : 0x00) : rotated;
                data = combine(data, latch, gc.function());
                break;
            case 1:
                data = latch;
                // Mode 1 stores the latches whole, whatever the bit mask says.
                mask = 0xFF;
                break;
            case 2:
                data = combine((value & plane_bit) ? 0xFF : 0x00, latch, gc.function());
                break;
            default:
                data = combine((gc.set_reset() & plane_bit) ? 0xFF : 0x00, latch, gc.function());
                // In mode 3 the CPU byte narrows the bit mask and the colour comes from set/reset:
                // F0h and a rotated 3Ch leave 30h.
                mask &= rotated;
                break;
        }
        // Bits outside the mask come from the latch, not from memory, so they keep their old value
        // only if this offset was read just before. Data FFh, mask 0Fh and latch A0h give AFh.
        memory[offset * 4 + static_cast<uint32_t>(p)] = static_cast<uint8_t>((data & mask) | (latch & ~mask));
    }
}

void VgaMemory::write_packed(uint32_t address, uint8_t value) {
    if (address >= size_) return;
    if (uint8_t* memory = bytes()) memory[address] = value;
}

std::size_t VgaMemory::write_packed_block(uint32_t address, const uint8_t* data, std::size_t count) {
    if (address >= size_) return 0;
    // Here address is below size_, so the subtraction cannot wrap.
    std::size_t n = std::min<std::size_t>(count, size_ - address);
    if (uint8_t* memory = bytes()) std::memcpy(memory + address, data, n);
    return n;
}

void VgaMemory::set_plane_byte(int plane, uint32_t offset, uint8_t value) {
    if (offset >= plane_size()) return;
    // Plane 2, offset 10 is byte 42.
    write_packed(offset * 4 + static_cast<uint32_t>(plane & 3), value);
}

}  // namespace machine::video
