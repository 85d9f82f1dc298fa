#pragma once
// Bank selection for the super-VGA modes whose screen is larger than the
// 64 KiB window at A000h, and the banked block moves built on it.
#include <cstddef>
#include <cstdint>

namespace engine {

// Puts the bank routine of `adapter` in force (codes without a routine leave
// the one in force) and forgets the cached bank.
void select_bank_routine(int16_t adapter);
// Selects 64 KiB bank `bank` unless it is already the cached one.
void set_bank(int32_t bank);
// Forgets the cached bank and selects bank 0 (before and after a picture).
void reset_bank_selection();

// Block moves at a linear video address: the window shows bank address >> 16
// at offset address & FFFFh; a run that crosses the end of the window goes on
// at offset 0 of the next bank.
void write_video(uint32_t address, const uint8_t* data, std::size_t count);
void read_video(uint32_t address, uint8_t* out, std::size_t count);

}  // namespace engine
