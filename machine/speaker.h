#pragma once
// PC speaker: a tone of a frequency for a number of clock ticks. The host plays
// it; the machine keeps a short log of what was sounded so a run can be checked.
#include <cstdint>
#include <deque>

namespace machine {

struct Tone {
    uint32_t frequency = 0;  // Hz
    uint32_t ticks = 0;      // clock ticks
};

class Speaker {
public:
    static constexpr std::size_t log_size = 256;
    void record(Tone tone);
    const std::deque<Tone>& log() const { return log_; }
    void clear_log() { log_.clear(); }

private:
    std::deque<Tone> log_;
};

}  // namespace machine
