/*
 * Steps through the colour table one component per data access: setting either index restarts at
 * red, and the third access moves on to the next entry. Reads and writes have their own index but
 * share the component position, so mixing them within an entry shifts both.
 */
#include "machine/video/dac.h"

namespace machine::video {
namespace {

uint8_t& component_of(Dac::Entry& entry, uint8_t component) {
    return component == 0 ? entry.red : component == 1 ? entry.green : entry.blue;
}

}  // namespace

void Dac::set_write_index(uint8_t index) {
    write_index_ = index;
    component_ = 0;
    reading_ = false;
}

void Dac::set_read_index(uint8_t index) {
    read_index_ = index;
    component_ = 0;
    reading_ = true;
}

void Dac::write_data(uint8_t value) {
    component_of(entries_[write_index_], component_) = value & 0x3F;
    if (++component_ == 3) {
        component_ = 0;
        // The byte index wraps from entry 255 to 0.
        ++write_index_;
    }
}

uint8_t Dac::read_data() {
    uint8_t value = component_of(entries_[read_index_], component_);
    if (++component_ == 3) {
        component_ = 0;
        ++read_index_;
    }
    return value;
}

void Dac::set_entry(uint8_t index, Entry entry) {
    entries_[index] = Entry{static_cast<uint8_t>(entry.red & 0x3F), static_cast<uint8_t>(entry.green & 0x3F),
                            static_cast<uint8_t>(entry.blue & 0x3F)};
}

Rgb Dac::colour(uint8_t pixel) const {
    // With mask 0Fh, pixel 1Fh shows entry 0Fh.
    const Entry& e = entries_[pixel & pixel_mask];
    return Rgb{dac_to_8bit(e.red), dac_to_8bit(e.green), dac_to_8bit(e.blue)};
}

}  // namespace machine::video
