/*
 * Derives each card's input status from a count of status reads instead of time, so a loop polling
 * for retrace ends.
 */
#include "machine/video/crtc.h"

namespace machine::video {
namespace {

// One frame every eight reads, two of them in retrace.
constexpr uint32_t frame_reads = 8;
constexpr uint32_t retrace_reads = 2;

}  // namespace

// Wrapping is seamless, as 2^32 is a multiple of 8.
bool RetraceClock::in_retrace() { return reads_++ % frame_reads < retrace_reads; }

uint8_t RetraceClock::colour_status() {
    bool retrace = in_retrace();
    // The count has already advanced, so the third read gives 1 and the fourth 0.
    return static_cast<uint8_t>(retrace ? 0x09 : (reads_ & 1));
}

uint8_t RetraceClock::hercules_status() {
    bool retrace = in_retrace();
    return static_cast<uint8_t>((retrace ? 0x00 : 0x80) | (reads_ & 1 ? 0x09 : 0x00));
}

uint8_t RetraceClock::mda_status() {
    bool retrace = in_retrace();
    return static_cast<uint8_t>(0xF0 | (retrace ? 0x08 : 0x00) | (reads_ & 1));
}

}  // namespace machine::video
