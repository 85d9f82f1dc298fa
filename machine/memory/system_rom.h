#pragma once
// The system BIOS ROM at F000:0000: only what programs look at, the model
// byte, the release date and a return-from-interrupt for empty vectors.
#include <cstdint>

namespace machine::memory {

constexpr uint32_t system_rom_size = 0x10000;
// Offset of an IRET that spare interrupt vectors may point at.
constexpr uint16_t system_rom_iret = 0xFF53;

// Offsets beyond the ROM read FFh.
uint8_t system_rom_byte(uint32_t offset);

}  // namespace machine::memory
