/*
 * A fixed ring holds the keys in typing order: put() appends behind the newest, take() removes the
 * oldest.
 */
#include "machine/keyboard.h"

namespace machine {

std::optional<Key> KeyboardBios::peek() const {
    if (count_ == 0) return std::nullopt;
    return ring_[head_];
}

std::optional<Key> KeyboardBios::take() {
    if (count_ == 0) return std::nullopt;
    Key key = ring_[head_];
    head_ = (head_ + 1) % capacity;
    --count_;
    last_ = key;
    return key;
}

bool KeyboardBios::put(Key key) {
    if (count_ == capacity) return false;
    // With head_ 13 and count_ 4 the key goes to slot 17 % 15 = 2.
    ring_[(head_ + count_) % capacity] = key;
    ++count_;
    return true;
}

// last_ stays, so last_key() still reports the key read before.
void KeyboardBios::flush() {
    head_ = 0;
    count_ = 0;
}

}  // namespace machine
