/*
 * Sends each bus access and each request for a picture to the one card that the configuration
 * calls for. The constructor creates a VGA-family card or a monochrome card, and the other methods
 * test those two pointers in turn. The CGA has no pointer of its own: its object always exists, so
 * the configured family must be checked before it is used. With no adapter, memory and ports read
 * FFh, but the text page can still be drawn.
 */
#include "machine/video/video_card.h"

#include "machine/video/text_render.h"

namespace machine::video {
namespace {

constexpr uint32_t cga_window = 0xB8000;
constexpr uint32_t cga_window_size = 0x8000;

// The lower bound comes first so that the unsigned subtraction cannot wrap.
bool in_cga_window(uint32_t address) { return address >= cga_window && address - cga_window < cga_window_size; }

}  // namespace

uint32_t video_memory_bytes(const VideoConfig& config) {
    switch (config.family) {
        case VideoFamily::ega: return 256 * 1024;
        case VideoFamily::mcga: return 64 * 1024;
        case VideoFamily::vga:
        // Sizes below 256 KB are raised to it: 0 gives 262144 bytes, while 512 gives 524288.
        case VideoFamily::svga: return (config.memory_kb < 256 ? 256 : config.memory_kb) * 1024;
        default: return 0;
    }
}

// text must outlive this object, since the cards keep using it. cga_ is declared before vga_, so
// it exists when the VGA card takes its reference and is destroyed after that card.
VideoCard::VideoCard(const VideoConfig& config, TextPage& text) : config_(config), text_(text) {
    switch (config_.family) {
        case VideoFamily::ega:
        case VideoFamily::mcga:
        case VideoFamily::vga:
        case VideoFamily::svga: {
            // The configured chipset counts for super-VGA only; the other families get none,
            // whatever the configuration says.
            uint16_t chipset = config_.family == VideoFamily::svga ? config_.chipset : chipset_code::none;
            vga_ = std::make_unique<VgaCard>(config_.family, chipset, video_memory_bytes(config_), text_, cga_);
            break;
        }
        case VideoFamily::mda: mono_ = std::make_unique<HerculesCard>(false, text_); break;
        case VideoFamily::herc: mono_ = std::make_unique<HerculesCard>(true, text_); break;
        case VideoFamily::cga:
        case VideoFamily::none: break;
    }
}

uint8_t VideoCard::read(uint32_t address) {
    if (vga_) return vga_->read(address);
    if (mono_) return mono_->read(address);
    if (config_.family == VideoFamily::cga && in_cga_window(address)) {
        // The mask folds the 32 KB window onto the CGA memory, so smaller memory repeats inside
        // it. This works only while memory_size is a power of two.
        uint32_t offset = (address - cga_window) & (CgaCard::memory_size - 1);
        return cga_.graphics() ? cga_.read(offset) : text_.read_byte(offset);
    }
    return 0xFF;
}

void VideoCard::write(uint32_t address, uint8_t value) {
    if (vga_) return vga_->write(address, value);
    if (mono_) return mono_->write(address, value);
    if (config_.family == VideoFamily::cga && in_cga_window(address)) {
        uint32_t offset = (address - cga_window) & (CgaCard::memory_size - 1);
        if (cga_.graphics())
            cga_.write(offset, value);
        else
            text_.write_byte(offset, value);
    }
}

// The monochrome and CGA cards have no block path: 0 tells the caller to use write for each byte.
std::size_t VideoCard::write_block(uint32_t address, const uint8_t* data, std::size_t count) {
    return vga_ ? vga_->write_block(address, data, count) : 0;
}

uint8_t VideoCard::in(uint16_t port) {
    std::optional<uint8_t> value;
    if (vga_) value = vga_->read_port(port);
    else if (mono_) value = mono_->read_port(port);
    else if (config_.family == VideoFamily::cga) value = cga_.read_port(port);
    // An empty value means either that there is no card or that the card does not know the port.
    return value.value_or(0xFF);
}

void VideoCard::out(uint16_t port, uint8_t value) {
    if (vga_) vga_->write_port(port, value);
    else if (mono_) mono_->write_port(port, value);
    else if (config_.family == VideoFamily::cga) cga_.write_port(port, value);
}

bool VideoCard::shows_text() const {
    if (vga_) return vga_->shows_text();
    if (mono_) return mono_->shows_text();
    if (config_.family == VideoFamily::cga) return !cga_.graphics();
    // Without an adapter the text page counts as shown, in agreement with what render draws.
    return true;
}

// The VGA and monochrome cards draw themselves. The rest handles the CGA and the machine without
// an adapter, in the 16 fixed IRGB colours.
RgbImage VideoCard::render(const uint8_t* font16) const {
    if (vga_) return vga_->render(font16);
    if (mono_) return mono_->render(font16);
    std::array<Rgb, 16> colours{};
    for (uint8_t i = 0; i < 16; ++i) colours[i] = irgb_colour(i);
    if (config_.family == VideoFamily::cga) {
        // Bit 3 of the CGA mode control enables the video signal. With it clear the screen is
        // black but keeps the size of its mode: 640 or 320 by 200 in graphics, 720 by 400 in text.
        if (!(cga_.mode_control & 0x08)) {
            bool graphics = cga_.graphics();
            int width = graphics ? (cga_.graphics_kind() == DisplayKind::cga2 ? 640 : 320) : text_image_width;
            return solid_image(width, graphics ? 200 : text_image_height, Rgb{});
        }
        if (cga_.graphics()) return cga_.render_graphics(cga_.graphics_kind());
    }
    return render_text(text_, font16, colour_attribute_looks(colours));
}

}  // namespace machine::video
