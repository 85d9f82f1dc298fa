#pragma once
// The PC speaker's sound: a square wave of a frequency.
#include <cstdint>
#include <vector>

#include "machine/speaker.h"

namespace host {

// Samples of `tone` at `sample_rate` (mono, signed 16-bit), its length being
// its clock ticks (at most 30 seconds). Silence for frequency 0 or one the rate cannot carry
// (above half the rate).
std::vector<int16_t> square_wave(const machine::Tone& tone, int sample_rate, int16_t amplitude);

}  // namespace host
