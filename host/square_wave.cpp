#include "host/square_wave.h"

#include <algorithm>

#include "machine/timer.h"

namespace host {
namespace {

// A longer tone is cut here rather than held in memory whole.
constexpr uint64_t longest_seconds = 30;

}  // namespace

std::vector<int16_t> square_wave(const machine::Tone& tone, int sample_rate, int16_t amplitude) {
    if (sample_rate <= 0) return {};
    // ticks * rate * 65536 / 1193182, in whole samples.
    uint64_t samples = uint64_t(tone.ticks) * uint64_t(sample_rate) * machine::Timer::ticks_divisor /
                       machine::Timer::pit_hz;
    samples = std::min(samples, longest_seconds * uint64_t(sample_rate));
    std::vector<int16_t> wave(samples, 0);
    if (tone.frequency == 0 || uint64_t(tone.frequency) * 2 > uint64_t(sample_rate)) return wave;
    // High for the first half of each period, counted in exact fractions of
    // a sample so that the pitch does not drift.
    for (uint64_t i = 0; i < samples; ++i) {
        uint64_t phase = (i * tone.frequency * 2 / uint64_t(sample_rate)) % 2;
        wave[i] = phase == 0 ? amplitude : static_cast<int16_t>(-amplitude);
    }
    return wave;
}

}  // namespace host
