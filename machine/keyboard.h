#pragma once
// Keyboard BIOS: the type-ahead buffer of (character, scan code) pairs that the
// host fills and the program reads through the status and read services.
#include <array>
#include <cstddef>
#include <optional>

#include "machine/bios_keys.h"

namespace machine {

class Machine;

class KeyboardBios {
public:
    // The BIOS buffer at 0040:001E holds 16 words, one always free.
    static constexpr std::size_t capacity = 15;

    // Status service (AH=01h): the waiting key, left in the buffer. Never blocks.
    std::optional<Key> peek() const;
    // Takes the waiting key out of the buffer, if any. Never blocks.
    std::optional<Key> take();
    // Puts a key at the end of the buffer; false when the buffer is full.
    bool put(Key key);
    void flush();
    bool empty() const { return count_ == 0; }
    std::size_t count() const { return count_; }
    bool full() const { return count_ == capacity; }
    // The key most recently read by the program (0, 0 before any).
    Key last_key() const { return last_; }
    // Makes last_key() report (0, 0) until the next key is read.
    void forget_last_key() { last_ = {}; }

private:
    std::array<Key, capacity> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    Key last_{};
};

}  // namespace machine
