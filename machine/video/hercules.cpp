/*
 * Serves CPU memory and port accesses of a monochrome card and draws its picture. Reads and writes
 * both pass through decode(), and shows_text() then tells whether the start of memory is the
 * shared text page or graphics memory. render() uses the same test, so the picture follows what
 * the ports last set.
 */
#include "machine/video/hercules.h"

#include "machine/video/text_render.h"
#include "machine/video/ports.h"

namespace machine::video {
namespace {

constexpr uint32_t mda_memory_size = 0x1000;
constexpr uint32_t text_page_bytes = TextPage::columns * TextPage::rows * 2;
constexpr uint32_t page_size = 0x8000;

}  // namespace

std::optional<uint32_t> HerculesCard::decode(uint32_t address) const {
    // Wraps to a huge number for addresses below B0000h, which the next line rejects.
    uint32_t offset = address - 0xB0000;
    if (address < 0xB0000 || offset >= memory_size) return std::nullopt;
    // The MDA's 4 KiB repeats through the lower 32 KiB, so B1000h decodes to offset 0; B8000h and
    // up decode to nothing.
    if (!graphics_card_) return offset < page_size ? std::optional<uint32_t>(offset & (mda_memory_size - 1)) : std::nullopt;
    // Page 1 (B8000h) is there only when the configuration switch allows it.
    if (offset >= page_size && !(configuration & 0x02)) return std::nullopt;
    return offset;
}

// Gives 0 before the first write has allocated the buffer, matching the zeroed memory it will
// start with.
uint8_t HerculesCard::memory_byte(uint32_t offset) const {
    return bytes_ && offset < memory_size ? bytes_.get()[offset] : 0;
}

uint8_t HerculesCard::read(uint32_t address) const {
    auto offset = decode(address);
    if (!offset) return 0xFF;
    if (shows_text() && *offset < text_page_bytes) return text_.read_byte(*offset);
    if (!graphics_card_) return 0xFF;
    return memory_byte(*offset);
}

void HerculesCard::write(uint32_t address, uint8_t value) {
    auto offset = decode(address);
    if (!offset) return;
    // The text page is the start of the same memory: keep both in step while
    // text shows.
    if (shows_text() && *offset < text_page_bytes) text_.write_byte(*offset, value);
    if (!graphics_card_) return;
    // If allocation fails the byte is dropped, and the next write tries again.
    if (!bytes_) bytes_.reset(static_cast<uint8_t*>(std::calloc(memory_size, 1)));
    if (bytes_) bytes_.get()[*offset] = value;
}

std::optional<uint8_t> HerculesCard::read_port(uint16_t port) {
    switch (port) {
        case port::mono_crtc_index: return crtc.index;
        case port::mono_crtc_data: return Crtc::is_standard(crtc.index) ? crtc.regs[crtc.index] : 0xFF;
        // Status: a Hercules card's vertical sync moves bit 7; bits 4-6 are 0
        // on the plain graphics card.
        case port::mono_input_status: return graphics_card_ ? clock_.hercules_status() : clock_.mda_status();
        default: return std::nullopt;
    }
}

bool HerculesCard::write_port(uint16_t port, uint8_t value) {
    switch (port) {
        case port::mono_crtc_index: crtc.index = value; return true;
        case port::mono_crtc_data:
            if (Crtc::is_standard(crtc.index)) crtc.regs[crtc.index] = value;
            return true;
        case port::mono_mode_control: mode_control = value; return true;
        case port::hercules_configuration:
            // An MDA has no such port, so the write is left unclaimed.
            if (!graphics_card_) return false;
            configuration = value;
            return true;
        default: return false;
    }
}

bool HerculesCard::shows_text() const {
    // Graphics needs the card, the configuration's permission and the mode bit together; clearing
    // any of them brings text back.
    return !(graphics_card_ && (configuration & 0x01) && (mode_control & 0x02));
}

RgbImage HerculesCard::render(const uint8_t* font16) const {
    bool video_on = mode_control & 0x08;
    if (shows_text()) {
        if (!video_on) return solid_image(text_image_width, text_image_height, Rgb{});
        return render_text(text_, font16, mono_attribute_looks());
    }
    RgbImage image = solid_image(graphics_width, graphics_height, Rgb{});
    if (!video_on) return image;
    // Page 1 is shown only if the configuration also maps it, the condition decode() sets for the
    // CPU.
    uint32_t page = ((mode_control & 0x80) && (configuration & 0x02)) ? page_size : 0;
    std::size_t i = 0;
    for (int y = 0; y < graphics_height; ++y) {
        // Row 5 is in bank 1, second line: 2000h + 90 = 205Ah. The last row, 347, ends at byte
        // 32405, inside the 32 KiB page.
        uint32_t row = page + static_cast<uint32_t>((y & 3) * 0x2000 + (y >> 2) * 90);
        for (int x = 0; x < graphics_width; ++x, i += 3) {
            // Bit 7 is the leftmost pixel: x = 10 takes byte 1, bit 5.
            bool on = (memory_byte(row + static_cast<uint32_t>(x >> 3)) >> (7 - (x & 7))) & 1;
            if (on) image.rgb[i] = image.rgb[i + 1] = image.rgb[i + 2] = 255;
        }
    }
    return image;
}

}  // namespace machine::video
