/*
 * Passes port reads and writes to the machine, with index/data pairs built from two single
 * accesses, index first.
 */
#include "engine/display/hw/ports.h"

#include "machine/machine.h"

namespace engine::hw {

uint8_t in_port(uint16_t port) { return machine::pc().in8(port); }

void out_port(uint16_t port, uint8_t value) { machine::pc().out8(port, value); }

uint8_t read_indexed(uint16_t port, uint8_t index) {
    out_port(port, index);
    return in_port(static_cast<uint16_t>(port + 1));
}

void write_indexed(uint16_t port, uint8_t index, uint8_t value) {
    out_port(port, index);
    out_port(static_cast<uint16_t>(port + 1), value);
}

void set_misc_output_bit5(bool on) {
    // The register is read at one port and written at another; starting from its present value
    // keeps the other seven bits.
    uint8_t misc = in_port(misc_output_read);
    misc = static_cast<uint8_t>(on ? (misc | 0x20) : (misc & ~0x20));
    out_port(misc_output_write, misc);
}

}  // namespace engine::hw
