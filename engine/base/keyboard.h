#pragma once
// The keys a running job looks at.
#include <cstdint>

namespace engine {

// Removes and reports a waiting Esc; any other waiting key stays.
bool esc_pressed();
struct KeyPress {
    uint8_t ascii;
    uint8_t scan;
};
// Waits for a key.
KeyPress read_key();

}  // namespace engine
