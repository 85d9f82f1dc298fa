/*
 * Logs sounded tones, dropping the oldest once 256 are held.
 */
#include "machine/speaker.h"

namespace machine {

void Speaker::record(Tone tone) {
    if (log_.size() == log_size) log_.pop_front();
    log_.push_back(tone);
}

}  // namespace machine
