/*
 * Gives access to BIOS data area fields in the emulated machine's memory. Offsets become linear
 * addresses, so 49h is read at 449h, and nothing is cached: each call reaches the machine
 * directly.
 */
#include "engine/display/hw/bios_data.h"

#include "machine/machine.h"
#include "machine/regs.h"

namespace engine::hw {
namespace {

constexpr uint16_t bios_data_segment = 0x0040;

uint32_t at(uint16_t offset) { return machine::linear(bios_data_segment, offset); }

}  // namespace

uint8_t bda_byte(uint16_t offset) { return machine::pc().read8(at(offset)); }
uint16_t bda_word(uint16_t offset) { return machine::pc().read16(at(offset)); }
void set_bda_byte(uint16_t offset, uint8_t value) { machine::pc().write8(at(offset), value); }
void set_bda_word(uint16_t offset, uint16_t value) { machine::pc().write16(at(offset), value); }

}  // namespace engine::hw
