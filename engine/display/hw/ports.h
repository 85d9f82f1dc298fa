#pragma once
// The VGA register files and the few single ports the engine writes, reached
// through the machine's port space.
#include <cstdint>

#include "machine/video/ports.h"

namespace engine::hw {

// The ports and their registers by the names the machine gives them.
using namespace machine::video::port;
using namespace machine::video::reg;

uint8_t in_port(uint16_t port);
void out_port(uint16_t port, uint8_t value);

// An index/data pair: the index goes to `port`, the value to `port` + 1.
uint8_t read_indexed(uint16_t port, uint8_t index);
void write_indexed(uint16_t port, uint8_t index, uint8_t value);

// Bit 5 of the miscellaneous output register (the "page" bit some chipsets
// use as a bank bit).
void set_misc_output_bit5(bool on);

}  // namespace engine::hw
