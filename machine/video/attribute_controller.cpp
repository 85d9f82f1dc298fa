#include "machine/video/attribute_controller.h"

namespace machine::video {

void AttributeController::write(uint8_t value) {
    if (!expecting_data_) {
        index_ = value & 0x1F;
        source_ = value & 0x20;
        expecting_data_ = true;
        return;
    }
    expecting_data_ = false;
    if (index_ >= register_count) return;
    // The palette registers take writes only while the CPU owns them.
    if (index_ < 0x10 && source_) return;
    regs[index_] = index_ < 0x10 ? (value & 0x3F) : value;
}

uint8_t AttributeController::dac_index(uint8_t colour) const {
    uint8_t value = regs[colour & regs[0x12] & 0x0F] & 0x3F;
    uint8_t select = regs[0x14];
    // Mode control bit 7: bits 4-5 come from colour select bits 0-1.
    if (regs[0x10] & 0x80) value = static_cast<uint8_t>((value & 0x0F) | ((select & 0x03) << 4));
    return static_cast<uint8_t>(value | ((select & 0x0C) << 4));
}

}  // namespace machine::video
