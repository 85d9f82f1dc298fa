/*
 * Owns a block of DOS memory for as long as the object lives and copies data in and out of it. A
 * failed allocation leaves segment 0, after which writes and reads do nothing.
 */
#include "engine/display/hw/conventional_buffer.h"

#include <algorithm>

#include "machine/machine.h"
#include "machine/regs.h"

namespace engine::hw {

ConventionalBuffer::ConventionalBuffer(std::size_t size) {
    // DOS allocates in 16-byte paragraphs, so the size is rounded up: 100 bytes take 7.
    const std::size_t paragraphs = (size + 15) / 16;
    if (size == 0 || paragraphs > 0xFFFF) return;
    segment_ = machine::pc().dos_alloc(static_cast<uint16_t>(paragraphs));
    if (segment_ != 0) size_ = size;
}

ConventionalBuffer::~ConventionalBuffer() {
    if (segment_ != 0) machine::pc().dos_free(segment_);
}

void ConventionalBuffer::write(const uint8_t* data, std::size_t count) {
    if (!ok()) return;
    machine::pc().write_block(machine::linear(segment_, 0), data, std::min(count, size_));
}

void ConventionalBuffer::read(uint8_t* out, std::size_t count) const {
    if (!ok()) return;
    machine::pc().read_block(machine::linear(segment_, 0), out, std::min(count, size_));
}

uint8_t ConventionalBuffer::byte(std::size_t offset) const {
    if (!ok() || offset >= size_) return 0;
    return machine::pc().read8(machine::linear(segment_, static_cast<uint16_t>(offset)));
}

uint16_t ConventionalBuffer::word(std::size_t offset) const {
    // Low byte first; a word starting at the last byte gets 0 as its high half.
    return static_cast<uint16_t>(byte(offset) | (byte(offset + 1) << 8));
}

}  // namespace engine::hw
