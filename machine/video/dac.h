#pragma once
// The colour look-up table (ports 3C6h pixel mask, 3C7h read index and state,
// 3C8h write index, 3C9h data): 256 entries of three 6-bit components, moved
// through the data port a component at a time.
#include <array>
#include <cstdint>

#include "machine/video/colours.h"

namespace machine::video {

class Dac {
public:
    struct Entry {
        uint8_t red = 0, green = 0, blue = 0;  // 0..63
    };

    uint8_t pixel_mask = 0xFF;

    void set_write_index(uint8_t index);
    void set_read_index(uint8_t index);
    uint8_t write_index() const { return write_index_; }
    // Port 3C7h read: 0 after a write index, 3 after a read index.
    uint8_t state() const { return reading_ ? 3 : 0; }
    void write_data(uint8_t value);
    uint8_t read_data();

    const Entry& entry(uint8_t index) const { return entries_[index]; }
    void set_entry(uint8_t index, Entry entry);
    // The 8-bit colour of a pixel value after the pixel mask.
    Rgb colour(uint8_t pixel) const;

private:
    std::array<Entry, 256> entries_{};
    uint8_t write_index_ = 0;
    uint8_t read_index_ = 0;
    uint8_t component_ = 0;
    bool reading_ = false;
};

}  // namespace machine::video
