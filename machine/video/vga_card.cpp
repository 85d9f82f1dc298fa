/*
 * Routes CPU memory and port accesses to the card's register blocks and memories, and draws the
 * picture those registers describe. Each memory access is first classified by place, then sent to
 * the text page, the CGA memory or the video memory, where the chipset's bank windows are added to
 * the offset. Port writes only change register state, which later memory accesses and render read
 * afresh. The display format is separate state, given through set_format: it selects the renderer
 * and also takes part in the address decoding.
 */
#include "machine/video/vga_card.h"

#include <algorithm>

#include "machine/video/text_render.h"
#include "machine/video/ports.h"

namespace machine::video {

// The text page and CGA card are held by reference and must outlive this card. The chipset takes
// the memory size in kilobytes. Until set_format is called the card counts as a text display, so
// render draws the text page.
VgaCard::VgaCard(VideoFamily family, uint16_t chipset, uint32_t memory_bytes, TextPage& text, CgaCard& cga)
    : family_(family),
      text_(text),
      cga_(cga),
      memory_(memory_bytes),
      chipset_(chipset, memory_bytes / 1024),
      format_{DisplayKind::text, text_image_width, text_image_height} {}

// Decides which memory an address reaches under the present register state. Nothing is cached, so
// a change of memory map, chain-4 bit or format takes effect on the next access.
VgaCard::Place VgaCard::place(uint32_t address) const {
    uint32_t start = graphics.window_start();
    // The lower bound is tested first because the subtraction is unsigned and would wrap below the
    // window. The offset is relative to the mapped window: with a start of B8000h, B8002h gives 2.
    if (address < start || address - start >= graphics.window_size()) return Place{};
    uint32_t offset = address - start;
    // Text is decided before the format is looked at, so with the graphics bit off the window
    // reaches the text page whatever format is set.
    if (!graphics.graphics()) return Place{Target::text, offset};
    if (format_.kind == DisplayKind::cga4 || format_.kind == DisplayKind::cga2) return Place{Target::cga, offset};
    return Place{sequencer.chain4() ? Target::packed : Target::planar, offset};
}

// Reading can change state: a planar read loads the latches that later planar writes use. Packed
// and planar reads add the read bank, which is separate from the write bank.
uint8_t VgaCard::read(uint32_t address) {
    Place p = place(address);
    switch (p.target) {
        case Target::text: return text_.read_byte(p.offset);
        case Target::cga: return cga_.read(p.offset);
        case Target::packed: {
            uint32_t a = windows().read + p.offset;
            // The bound is checked here because read_packed gives 0 outside the memory, while the
            // bus should see FFh.
            return a < memory_.size() ? memory_.read_packed(a) : 0xFF;
        }
        case Target::planar: return memory_.read_planar(windows().read + p.offset, graphics);
        case Target::none: break;
    }
    return 0xFF;
}

void VgaCard::write(uint32_t address, uint8_t value) {
    Place p = place(address);
    switch (p.target) {
        case Target::text: text_.write_byte(p.offset, value); break;
        case Target::cga: cga_.write(p.offset, value); break;
        case Target::packed: {
            // Chained: address bits 0-1 pick the plane, which the map mask must allow.
            uint32_t a = windows().write + p.offset;
            // With a map mask of 05h, addresses ending in binary 00 or 10 are written and those
            // ending in 01 or 11 are dropped.
            if (sequencer.map_mask() & (1u << (a & 3))) memory_.write_packed(a, value);
            break;
        }
        case Target::planar:
            memory_.write_planar(windows().write + p.offset, value, graphics, sequencer.map_mask());
            break;
        case Target::none: break;
    }
}

// A fast path that must leave memory as the same bytes sent one by one through write would. A
// return of 0 means nothing was taken and the caller has to write the bytes singly; a short count
// leaves it the rest.
std::size_t VgaCard::write_block(uint32_t address, const uint8_t* data, std::size_t count) {
    Place p = place(address);
    // Cuts the run at the end of the window: at offset FFF0h of a 10000h window, a run of 32 bytes
    // becomes 16. An address outside the window has offset 0 here, but its target is none, so both
    // tests below fail and 0 is returned.
    std::size_t n = std::min<std::size_t>(count, graphics.window_size() - p.offset);
    uint32_t base = windows().write + p.offset;
    if (p.target == Target::packed && sequencer.map_mask() == 0x0F) {
        // Bytes past the end of the memory are dropped but still count as taken, just as single
        // writes there would be dropped.
        memory_.write_packed_block(base, data, n);
        return n;
    }
    // Under these settings the latches and the set/reset value add nothing to the result, so the
    // CPU byte can be stored as it is in each plane of the map mask. Any other setting needs
    // write_planar for every byte.
    bool plain_planar = p.target == Target::planar && graphics.write_mode() == 0 && graphics.enable_set_reset() == 0 &&
                        graphics.function() == 0 && graphics.rotate_count() == 0 && graphics.bit_mask() == 0xFF;
    if (!plain_planar) return 0;
    uint8_t mask = sequencer.map_mask();
    for (std::size_t i = 0; i < n; ++i)
        for (int plane = 0; plane < 4; ++plane)
            if (mask & (1 << plane)) memory_.set_plane_byte(plane, base + static_cast<uint32_t>(i), data[i]);
    return n;
}

// Reads the register last selected through the matching index port. An index beyond the standard
// registers goes to the chipset, and reads FFh if the chipset has none there. An empty result
// means that no part of the card answers the port.
std::optional<uint8_t> VgaCard::read_port(uint16_t port) {
    // The CRTC ports are compared outside the switch because they move with bit 0 of misc_output
    // and so are not constants.
    if (port == crtc_port()) return crtc.index;
    if (port == crtc_port() + 1) {
        if (Crtc::is_standard(crtc.index)) return crtc.regs[crtc.index];
        return chipset_.read_extended(RegisterUnit::crtc, crtc.index).value_or(0xFF);
    }
    if (port == crtc_port() + 6) {
        // Input status 1: also resets the attribute flip-flop to "index".
        attributes.reset_flip_flop();
        return clock_.colour_status();
    }
    switch (port) {
        case port::attribute_index: return attributes.read_index();
        case port::attribute_data_read: return attributes.read_data();
        case port::misc_output_write: return 0x00;  // input status 0
        case port::video_subsystem_enable: return 0x01;  // video subsystem enable
        case port::sequencer_index: return sequencer.index;
        case port::sequencer_data:
            if (Sequencer::is_standard(sequencer.index)) return sequencer.regs[sequencer.index];
            return chipset_.read_extended(RegisterUnit::sequencer, sequencer.index).value_or(0xFF);
        case port::feature_control_read: return 0x00;  // feature control
        case port::misc_output_read: return misc_output;
        case port::graphics_index: return graphics.index;
        case port::graphics_data:
            if (GraphicsController::is_standard(graphics.index)) return graphics.regs[graphics.index];
            return chipset_.read_extended(RegisterUnit::graphics, graphics.index).value_or(0xFF);
        default: break;
    }
    // On an EGA these port numbers are passed on to the chipset instead.
    if (has_dac()) {
        switch (port) {
            case port::dac_pixel_mask: return dac.pixel_mask;
            case port::dac_read_index: return dac.state();
            case port::dac_write_index: return dac.write_index();
            case port::dac_data: return dac.read_data();
            default: break;
        }
    }
    return chipset_.read_port(port);
}

// Returns true when the port was taken, even if the value went to an extended register. Ports not
// matched here, such as input status 1, are left for the chipset to accept or refuse.
bool VgaCard::write_port(uint16_t port, uint8_t value) {
    if (port == crtc_port()) {
        crtc.index = value;
        return true;
    }
    if (port == crtc_port() + 1) {
        if (Crtc::is_standard(crtc.index))
            crtc.regs[crtc.index] = value;
        else
            chipset_.write_extended(RegisterUnit::crtc, crtc.index, value);
        return true;
    }
    switch (port) {
        case port::attribute_index: attributes.write(value); return true;
        // Changing bit 0 moves the CRTC ports from the next access on. The same value is handed to
        // the chipset whenever the bank windows are worked out.
        case port::misc_output_write: misc_output = value; return true;
        case port::sequencer_index: sequencer.index = value; return true;
        case port::sequencer_data:
            if (Sequencer::is_standard(sequencer.index))
                sequencer.regs[sequencer.index] = value;
            else
                chipset_.write_extended(RegisterUnit::sequencer, sequencer.index, value);
            return true;
        case port::graphics_index: graphics.index = value; return true;
        case port::graphics_data:
            if (GraphicsController::is_standard(graphics.index))
                graphics.regs[graphics.index] = value;
            else
                chipset_.write_extended(RegisterUnit::graphics, graphics.index, value);
            return true;
        default: break;
    }
    if (has_dac()) {
        switch (port) {
            case port::dac_pixel_mask: dac.pixel_mask = value; return true;
            case port::dac_read_index: dac.set_read_index(value); return true;
            case port::dac_write_index: dac.set_write_index(value); return true;
            case port::dac_data: dac.write_data(value); return true;
            default: break;
        }
    }
    return chipset_.write_port(port, value);
}

// Each family takes its own path from attribute colour to RGB: the MCGA uses DAC entries 0-15
// directly, the EGA decodes its palette registers, and the others go through the attribute
// controller to a DAC entry.
std::array<Rgb, 16> VgaCard::colours16() const {
    std::array<Rgb, 16> colours{};
    for (uint8_t i = 0; i < 16; ++i) {
        if (family_ == VideoFamily::mcga) {
            colours[i] = dac.colour(i);
        } else if (family_ == VideoFamily::ega) {
            // Register 12h enables colour planes, so a disabled plane drops out of the index: with
            // 07h there, colour 0Fh uses palette register 7.
            uint8_t value = attributes.regs[i & attributes.regs[0x12] & 0x0F];
            // On a 200-line screen the EGA drives a CGA monitor: bit 4 is intensity.
            bool cga_monitor = format_.kind == DisplayKind::planar16 && format_.height == 200;
            // For example, 14h keeps 4 from its low three bits and gains 8 from bit 4, giving IRGB
            // colour 12.
            colours[i] = cga_monitor ? irgb_colour(static_cast<uint8_t>((value & 7) | ((value & 0x10) ? 8 : 0)))
                                     : ega_register_colour(value);
        } else {
            colours[i] = dac.colour(attributes.dac_index(i));
        }
    }
    return colours;
}

Rgb VgaCard::overscan_colour() const {
    return has_dac() ? dac.colour(attributes.overscan()) : ega_register_colour(attributes.overscan());
}

// The disabled display is tested before the format, so it gives a picture of the overscan colour
// in the format's size for text and graphics alike.
RgbImage VgaCard::render(const uint8_t* font16) const {
    if (!attributes.display_enabled()) return solid_image(format_.width, format_.height, overscan_colour());
    switch (format_.kind) {
        case DisplayKind::text: return render_text(text_, font16, colour_attribute_looks(colours16()));
        case DisplayKind::cga4:
        case DisplayKind::cga2: return cga_.render_graphics(format_.kind);
        case DisplayKind::planar16: return render_planar();
        default: return render_packed();
    }
}

namespace {

void put(RgbImage& image, std::size_t pixel, const Rgb& c) {
    image.rgb[pixel * 3] = c.red;
    image.rgb[pixel * 3 + 1] = c.green;
    image.rgb[pixel * 3 + 2] = c.blue;
}

}  // namespace

// Builds each pixel's four-bit colour from one bit of each plane, plane 0 lowest. Start address,
// offset and panning are read once per picture or row from the current registers, so changes made
// during a frame are not shown.
RgbImage VgaCard::render_planar() const {
    const int width = format_.width, height = format_.height;
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::array<Rgb, 16> colours = colours16();
    const uint8_t* bytes = memory_.data();
    uint32_t plane_size = memory_.plane_size();
    // Memory not yet written has no array but counts as zero, so every pixel is colour 0. The size
    // test also protects the modulo below.
    if (!bytes || plane_size == 0) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) put(image, i, colours[0]);
        return image;
    }
    // The CRTC offset counts words here: 40 gives 80 bytes a row, or 640 pixels.
    uint32_t pitch = crtc.offset() * 2;
    int pan = attributes.pixel_panning() & 7;
    // Panning can need one more byte than the width: 640 pixels with a pan of 3 take (640 + 3 + 7)
    // / 8 = 81 bytes.
    int row_bytes = (width + pan + 7) / 8;
    for (int y = 0; y < height; ++y) {
        uint32_t row = crtc.start_address() + static_cast<uint32_t>(y) * pitch;
        std::size_t line = static_cast<std::size_t>(y) * width;
        for (int column_byte = 0; column_byte < row_bytes; ++column_byte) {
            // The four planes of one byte lie side by side.
            const uint8_t* planes = bytes + ((row + static_cast<uint32_t>(column_byte)) % plane_size) * 4;
            for (int bit = 7; bit >= 0; --bit) {
                // With a pan of 3, bits 7 to 5 of the first byte fall at x = -3 to -1 and are
                // skipped, and bit 4 becomes x = 0. The last byte is clipped the same way on the
                // right.
                int x = column_byte * 8 + (7 - bit) - pan;
                if (x < 0 || x >= width) continue;
                int colour = ((planes[0] >> bit) & 1) | ((planes[1] >> bit) & 1) << 1 |
                             ((planes[2] >> bit) & 1) << 2 | ((planes[3] >> bit) & 1) << 3;
                put(image, line + static_cast<std::size_t>(x), colours[colour]);
            }
        }
    }
    return image;
}

// Draws the formats in which a pixel is one or more whole bytes, either a DAC index or a direct
// colour with its low byte first. Addresses wrap at the end of the whole memory, not of a plane.
RgbImage VgaCard::render_packed() const {
    const int width = format_.width, height = format_.height;
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const uint8_t* bytes = memory_.data();
    uint32_t size = memory_.size();
    if (size == 0) return image;
    // Chained addressing counts the start address in doublewords and the
    // offset in quadwords of bytes.
    uint32_t pitch = crtc.offset() * 8;
    uint32_t start = crtc.start_address() * 4;
    uint32_t step = static_cast<uint32_t>(bytes_per_pixel(format_.kind));
    // One subtraction is enough to wrap, since a starts below size and at most 2 is added. Without
    // an array the bytes read as zero, so untouched memory shows the colour that zero stands for.
    auto byte = [&](uint32_t a) -> uint8_t {
        if (a >= size) a -= size;
        return bytes ? bytes[a] : 0;
    };
    for (int y = 0; y < height; ++y) {
        uint32_t a = (start + static_cast<uint32_t>(y) * pitch) % size;
        std::size_t line = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            Rgb c;
            switch (format_.kind) {
                case DisplayKind::direct15: {
                    uint16_t w = static_cast<uint16_t>(byte(a) | byte(a + 1) << 8);
                    // Five bits for each colour, red highest: 7C00h is full red.
                    c = Rgb{five_to_8bit((w >> 10) & 31), five_to_8bit((w >> 5) & 31), five_to_8bit(w & 31)};
                    break;
                }
                case DisplayKind::direct16: {
                    uint16_t w = static_cast<uint16_t>(byte(a) | byte(a + 1) << 8);
                    // Green has six bits, the width of a DAC component, and so uses the DAC's
                    // scaling; F800h is full red.
                    c = Rgb{five_to_8bit((w >> 11) & 31), dac_to_8bit((w >> 5) & 63), five_to_8bit(w & 31)};
                    break;
                }
                case DisplayKind::direct24: c = Rgb{byte(a + 2), byte(a + 1), byte(a)}; break;
                default: c = dac.colour(byte(a)); break;
            }
            put(image, line + static_cast<std::size_t>(x), c);
            a += step;
            if (a >= size) a -= size;
        }
    }
    return image;
}

}  // namespace machine::video
