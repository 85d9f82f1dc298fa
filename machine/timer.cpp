/*
 * Counts BIOS ticks either from the steady clock, added to the time of day at the start, or from a
 * counter that advance() moves. Real readings are worked out from the whole elapsed span, so
 * rounding does not build up.
 */
#include "machine/timer.h"

#include <ctime>

namespace machine {
namespace {

// Ticks since midnight, as the BIOS count reads when the machine starts.
uint32_t ticks_since_midnight() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    uint64_t seconds = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
    return static_cast<uint32_t>(seconds * Timer::pit_hz / Timer::ticks_divisor);
}

}  // namespace

// Virtual time starts at 0, so a scripted run does not depend on the hour.
Timer::Timer(bool virtual_time)
    : virtual_(virtual_time), start_(std::chrono::steady_clock::now()),
      start_ticks_(virtual_time ? 0 : ticks_since_midnight()) {}

uint32_t Timer::ticks() const {
    if (virtual_) return static_cast<uint32_t>(virtual_ticks_);
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
    uint64_t us = static_cast<uint64_t>(elapsed.count());
    return start_ticks_ + static_cast<uint32_t>(us * pit_hz / ticks_divisor / 1000000);
}

void Timer::advance(uint32_t ticks) {
    if (virtual_) virtual_ticks_ += ticks;
}

std::chrono::milliseconds Timer::until_next_tick() const {
    if (virtual_) return std::chrono::milliseconds(0);
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
    uint64_t us = static_cast<uint64_t>(elapsed.count());
    uint64_t done = us * pit_hz / ticks_divisor / 1000000;
    // Both divisions round up so that a wait does not end before the tick: from 0, the next one is
    // at 54926 us, returned as 55 ms.
    uint64_t next_us = ((done + 1) * ticks_divisor * 1000000 + pit_hz - 1) / pit_hz;
    return std::chrono::milliseconds((next_us - us + 999) / 1000);
}

uint32_t Timer::ticks_for_ms(uint32_t ms) {
    // Adding half the divisor rounds to nearest: 100 ms is 1.82 ticks and gives 2.
    return static_cast<uint32_t>((uint64_t(ms) * pit_hz + ticks_divisor * 500) / (ticks_divisor * 1000));
}

}  // namespace machine
