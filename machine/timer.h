#pragma once
// The system timer: the BIOS tick count at 0040:006C, 1193182 / 65536 ticks a
// second (about 18.2). Real time for people; virtual time for scripted runs,
// where waiting moves the clock instead of sleeping.
#include <chrono>
#include <cstdint>

namespace machine {

class Timer {
public:
    static constexpr uint64_t pit_hz = 1193182;
    static constexpr uint64_t ticks_divisor = 65536;

    explicit Timer(bool virtual_time = false);

    uint32_t ticks() const;
    bool is_virtual() const { return virtual_; }
    // Virtual time only: moves the clock on by this many ticks.
    void advance(uint32_t ticks);
    // Milliseconds of real time until the tick count next changes.
    std::chrono::milliseconds until_next_tick() const;

    static constexpr double ticks_per_second() { return double(pit_hz) / double(ticks_divisor); }
    // Whole ticks in a span of milliseconds, rounded to the nearest tick.
    static uint32_t ticks_for_ms(uint32_t ms);

private:
    bool virtual_;
    std::chrono::steady_clock::time_point start_;
    uint32_t start_ticks_ = 0;
    uint64_t virtual_ticks_ = 0;
};

}  // namespace machine
