/*
 * Answers reads of the system ROM by working out each byte from its offset instead of storing an
 * image.
 */
#include "machine/memory/system_rom.h"

namespace machine::memory {
namespace {

constexpr uint32_t date_offset = 0xFFF5;
constexpr char release_date[] = "01/01/92";
constexpr uint32_t model_offset = 0xFFFE;
constexpr uint8_t model_at = 0xFC;
constexpr uint8_t iret = 0xCF;

}  // namespace

uint8_t system_rom_byte(uint32_t offset) {
    if (offset == model_offset) return model_at;
    if (offset == system_rom_iret) return iret;
    // The - 1 leaves out the string's closing zero, so FFFDh, just before the model byte, reads
    // FFh.
    if (offset >= date_offset && offset < date_offset + sizeof release_date - 1)
        return static_cast<uint8_t>(release_date[offset - date_offset]);
    return 0xFF;
}

}  // namespace machine::memory
