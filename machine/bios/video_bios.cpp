/*
 * Answers interrupt 10h by dispatching on AH after the chipset's own BIOS functions have had the
 * first chance to claim the call. The power-on mode set and AH=00h both go through set_mode, which
 * records the mode in mode_. The pixel functions take their bounds, memory layout and row stride
 * from that record, so they do nothing until a mode set has succeeded. Palette and DAC calls work
 * through the card's I/O ports, while mode and font queries read low memory. Results go back in
 * the caller's registers, and a call the adapter lacks simply returns.
 */
#include "machine/bios/video_bios.h"

#include "machine/bios/bios_data_area.h"
#include "machine/bios/chipset_bios.h"
#include "machine/bios/mode_set.h"
#include "machine/bios/vesa_bios.h"
#include "machine/machine.h"
#include "machine/video/video_card.h"
#include "machine/video/ports.h"

namespace machine::bios {
namespace {

using video::DisplayKind;
namespace port = video::port;

// Registers 00h to 14h. Testing BL against this also keeps bit 5 of the index port clear, the bit
// that palette_source sets.
constexpr uint8_t attribute_count = 0x15;
constexpr uint8_t overscan_register = 0x11;
constexpr uint8_t mode_control_register = 0x10;
constexpr uint8_t palette_source = 0x20;

bool mono_family(VideoFamily f) { return f == VideoFamily::mda || f == VideoFamily::herc; }
// MCGA is left out here but has a DAC, so on it the palette register and overscan calls do nothing
// while the DAC calls work.
bool has_attribute_controller(VideoFamily f) {
    return f == VideoFamily::ega || f == VideoFamily::vga || f == VideoFamily::svga;
}
bool has_dac(VideoFamily f) { return f == VideoFamily::mcga || f == VideoFamily::vga || f == VideoFamily::svga; }

// Attribute registers are reached with the palette address source clear,
// which blanks the screen until it is set again.
void write_attribute(Machine& m, uint8_t index, uint8_t value) {
    // Reading the status port resets the attribute port's flip-flop, so the next write is taken as
    // an index. Without it the index could land as data in whichever register was selected last.
    m.in8(port::colour_input_status);
    m.out8(port::attribute_index, index);
    m.out8(port::attribute_index, value);
    // After index and data the port expects an index again, so this selects no data write and only
    // turns the picture back on.
    m.out8(port::attribute_index, palette_source);
}

uint8_t read_attribute(Machine& m, uint8_t index) {
    m.in8(port::colour_input_status);
    m.out8(port::attribute_index, index);
    uint8_t value = m.in8(port::attribute_data_read);
    // Reading the data does not move the flip-flop on, so it must be reset again. Otherwise
    // palette_source would be stored as data in the register just read.
    m.in8(port::colour_input_status);
    m.out8(port::attribute_index, palette_source);
    return value;
}

// The offset wraps inside the segment as on a real-mode CPU: DX=FFF8h with offset 10 gives 0002h
// in the same segment, not the next 64 KB.
uint32_t at(const Regs& regs, uint16_t segment, uint32_t offset) {
    return linear(segment, static_cast<uint16_t>(regs.dx + offset));
}

}  // namespace

// With no video adapter the lookup finds no mode, set_mode returns false and mode_ stays null.
void VideoBios::start(Machine& machine) {
    uint16_t number = mono_family(config_.family) ? 0x07 : 0x03;
    set_mode(machine, find_video_mode(ModeCall::standard, number, config_), false);
}

// The pointer is kept, not copied, so the mode must outlive this object; entries from
// find_video_mode are static. mode_ changes only after the hardware set succeeds, so a failed call
// keeps describing the previous mode.
bool VideoBios::set_mode(Machine& machine, const VideoMode* mode, bool keep_memory) {
    if (!mode || !set_video_mode(machine, *mode, keep_memory)) return false;
    mode_ = mode;
    return true;
}

void VideoBios::call(Machine& machine, Regs& regs) {
    if (config_.family == VideoFamily::none) return;
    // This comes before the switch so that an adapter's own functions take precedence over the
    // common ones; true means the call is finished.
    if (chipset_call(machine, *this, regs)) return;
    switch (regs.ah()) {
        case 0x00: set_mode_call(machine, regs); break;
        case 0x0C: write_pixel(machine, regs); break;
        case 0x0D: read_pixel(machine, regs); break;
        case 0x0F: mode_info(machine, regs); break;
        case 0x10: palette_call(machine, regs); break;
        case 0x11:
            if (regs.al() == 0x30) font_info(machine, regs);
            break;
        case 0x12:
            if (regs.bl() == 0x10) ega_info(regs);
            break;
        case 0x1A:
            if (regs.al() == 0x00) display_combination(regs);
            break;
        case vesa_function:
            // Both tests are needed, as the chipset code only has a meaning for the super-VGA
            // family.
            if (config_.family == VideoFamily::svga && config_.chipset == video::chipset_code::vesa)
                vesa_call(machine, *this, regs);
            break;
        default: break;
    }
}

void VideoBios::set_mode_call(Machine& machine, Regs& regs) {
    // AL bit 7 keeps the memory. The monochrome cards take every text mode
    // as their mode 7.
    uint8_t number = regs.al() & 0x7F;
    // AL=83h gives number 3 with the memory kept, which a monochrome card sets as mode 7. Number 4
    // stays 4, finds no monochrome entry and changes nothing.
    if (mono_family(config_.family) && (number <= 3 || number == 7)) number = 7;
    set_mode(machine, find_video_mode(ModeCall::standard, number, config_), regs.al() & 0x80);
}

void VideoBios::write_pixel(Machine& machine, const Regs& regs) {
    // This bounds the offsets computed below. Text modes pass it but have no case in the switch,
    // so they draw nothing.
    if (!mode_ || regs.cx >= mode_->width || regs.dx >= mode_->height) return;
    video::VideoCard& card = machine.video_card();
    uint8_t colour = regs.al();
    // Bit 7 asks for exclusive-or in the CGA and planar modes. In linear8 all eight bits are the
    // colour, so the flag is not used there.
    bool exclusive_or = colour & 0x80;
    switch (mode_->kind) {
        case DisplayKind::cga4:
        case DisplayKind::cga2: card.cga().set_pixel(mode_->kind, regs.cx, regs.dx, colour, exclusive_or); break;
        case DisplayKind::planar16: {
            video::VgaMemory& memory = card.vga()->memory();
            // In mode 12h, x=100 and y=2 give byte 2 * 80 + 12 = 172, and 100 & 7 = 4 gives bit
            // 80h >> 4 = 08h.
            uint32_t offset = regs.dx * bytes_per_line(*mode_) + regs.cx / 8u;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (regs.cx & 7));
            for (int plane = 0; plane < 4; ++plane) {
                uint8_t old = memory.plane_byte(plane, offset);
                bool set = colour & (1 << plane);
                // Exclusive-or touches only the planes whose colour bit is set, so AL=85h flips
                // the pixel in planes 0 and 2. A plain write must also clear the bit in the other
                // planes, or the old colour would show through.
                uint8_t value = exclusive_or ? static_cast<uint8_t>(set ? old ^ bit : old)
                                             : static_cast<uint8_t>(set ? old | bit : old & ~bit);
                memory.set_plane_byte(plane, offset, value);
            }
            break;
        }
        case DisplayKind::linear8:
            // One byte per pixel, written straight to card memory without going through a bank
            // window: mode 13h, x=5, y=10 is byte 3205.
            card.vga()->memory().write_packed(regs.dx * bytes_per_line(*mode_) + regs.cx, colour);
            break;
        default: break;
    }
}

void VideoBios::read_pixel(Machine& machine, Regs& regs) {
    if (!mode_ || regs.cx >= mode_->width || regs.dx >= mode_->height) return;
    video::VideoCard& card = machine.video_card();
    switch (mode_->kind) {
        case DisplayKind::cga4:
        case DisplayKind::cga2: regs.set_al(card.cga().pixel(mode_->kind, regs.cx, regs.dx)); break;
        case DisplayKind::planar16: {
            const video::VgaMemory& memory = card.vga()->memory();
            uint32_t offset = regs.dx * bytes_per_line(*mode_) + regs.cx / 8u;
            // The mirror of the mask in write_pixel: x=100 gives shift 3, the position of bit 08h.
            // Plane n then supplies bit n of the colour.
            int shift = 7 - (regs.cx & 7);
            uint8_t colour = 0;
            for (int plane = 0; plane < 4; ++plane)
                colour |= static_cast<uint8_t>(((memory.plane_byte(plane, offset) >> shift) & 1) << plane);
            regs.set_al(colour);
            break;
        }
        case DisplayKind::linear8:
            regs.set_al(card.vga()->memory().read_packed(regs.dx * bytes_per_line(*mode_) + regs.cx));
            break;
        default: break;
    }
}

// The answer comes from the BIOS data area rather than mode_, so it follows what a program stored
// there. Bit 7 of ega_info is merged into AL: with it set, mode 12h reads as 92h.
void VideoBios::mode_info(Machine& machine, Regs& regs) {
    regs.set_al(static_cast<uint8_t>(machine.read8(bda::video_mode) | (machine.read8(bda::ega_info) & 0x80)));
    regs.set_ah(machine.read8(bda::columns));
    regs.set_bh(machine.read8(bda::active_page));
}

void VideoBios::palette_call(Machine& machine, Regs& regs) {
    bool attributes = has_attribute_controller(config_.family);
    bool dac = has_dac(config_.family);
    switch (regs.al()) {
        case 0x00:  // one palette register BL = BH
            if (attributes && regs.bl() < attribute_count) write_attribute(machine, regs.bl(), regs.bh());
            break;
        case 0x01:  // overscan = BH
            if (attributes) write_attribute(machine, overscan_register, regs.bh());
            break;
        case 0x02:  // 16 palette registers and overscan from ES:DX
            if (!attributes) break;
            for (uint8_t i = 0; i < 16; ++i) write_attribute(machine, i, machine.read8(at(regs, regs.es, i)));
            write_attribute(machine, overscan_register, machine.read8(at(regs, regs.es, 16)));
            break;
        case 0x03: {  // BL 0: bit 7 of an attribute is background intensity, 1: blink
            if (!attributes) break;
            uint8_t control = read_attribute(machine, mode_control_register);
            // Only bit 3 is replaced by BL bit 0, and the other mode bits survive: 01h with BL=1
            // becomes 09h.
            control = static_cast<uint8_t>((control & ~0x08) | ((regs.bl() & 1) << 3));
            write_attribute(machine, mode_control_register, control);
            break;
        }
        case 0x07:  // BH = palette register BL
            if (attributes && regs.bl() < attribute_count) regs.set_bh(read_attribute(machine, regs.bl()));
            break;
        case 0x08:  // BH = overscan
            if (attributes) regs.set_bh(read_attribute(machine, overscan_register));
            break;
        case 0x09:  // 16 palette registers and overscan to ES:DX
            if (!attributes) break;
            for (uint8_t i = 0; i < 16; ++i) machine.write8(at(regs, regs.es, i), read_attribute(machine, i));
            machine.write8(at(regs, regs.es, 16), read_attribute(machine, overscan_register));
            break;
        case 0x10:  // DAC entry BX = DH, CH, CL
            if (!dac) break;
            // The DAC takes red, green and blue in that order after an index write, so the three
            // data writes must not be reordered.
            machine.out8(port::dac_write_index, regs.bl());
            machine.out8(port::dac_data, regs.dh());
            machine.out8(port::dac_data, regs.ch());
            machine.out8(port::dac_data, regs.cl());
            break;
        case 0x12:  // CX DAC entries from BX, 3 bytes each from ES:DX
            if (!dac) break;
            machine.out8(port::dac_write_index, regs.bl());
            // The DAC index advances after each third byte, so it is set once for the block. CX=0
            // transfers nothing, and the largest count, 196605, fits in 32 bits.
            for (uint32_t i = 0; i < regs.cx * 3u; ++i) machine.out8(port::dac_data, machine.read8(at(regs, regs.es, i)));
            break;
        case 0x15:  // DH, CH, CL = DAC entry BX
            if (!dac) break;
            // Reading has its own index port; the write index would not prepare the data port for
            // reads.
            machine.out8(port::dac_read_index, regs.bl());
            regs.set_dh(machine.in8(port::dac_data));
            regs.set_ch(machine.in8(port::dac_data));
            regs.set_cl(machine.in8(port::dac_data));
            break;
        case 0x17:  // CX DAC entries from BX to ES:DX
            if (!dac) break;
            machine.out8(port::dac_read_index, regs.bl());
            for (uint32_t i = 0; i < regs.cx * 3u; ++i) machine.write8(at(regs, regs.es, i), machine.in8(port::dac_data));
            break;
        default: break;
    }
}

void VideoBios::font_info(Machine& machine, Regs& regs) {
    if (config_.family != VideoFamily::ega && config_.family != VideoFamily::mcga && !has_dac(config_.family)) return;
    // An interrupt vector holds the offset in its first word and the segment in the second.
    auto vector = [&](uint32_t address) {
        regs.bp = machine.read16(address);
        regs.es = machine.read16(address + 2);
    };
    auto rom = [&](uint16_t offset, uint16_t height) {
        regs.es = VideoRom::segment;
        regs.bp = offset;
        regs.cx = height;
    };
    // This is the height for the two vector cases, and rom() replaces it with the chosen font's
    // own. An unknown BH keeps ES:BP but still gets CX and DL.
    regs.cx = machine.read16(bda::char_height);
    switch (regs.bh()) {
        case 0: vector(bda::vector_1f); break;
        case 1: vector(bda::vector_43); break;
        case 2: rom(VideoRom::font14, 14); break;
        case 3: rom(VideoRom::font8, 8); break;
        // The upper half of the 8-line font: 128 glyphs of 8 bytes put it at 1000h + 400h = 1400h.
        case 4: rom(VideoRom::font8 + 128 * 8, 8); break;
        case 5: rom(VideoRom::no_alternates, 14); break;
        case 6: rom(VideoRom::font16, 16); break;
        case 7: rom(VideoRom::no_alternates, 16); break;
        default: break;
    }
    regs.set_dl(machine.read8(bda::rows));
}

void VideoBios::ega_info(Regs& regs) {
    if (!has_attribute_controller(config_.family)) return;
    regs.set_bh(0x00);  // colour
    regs.set_bl(0x03);  // 256 KB
    regs.set_ch(0x00);  // feature bits
    regs.set_cl(0x09);  // switches: enhanced colour display
}

// AL=1Ah tells the caller that the function exists, BL names the active display and BH=0 says
// there is no second one.
void VideoBios::display_combination(Regs& regs) {
    uint8_t code = 0;
    switch (config_.family) {
        case VideoFamily::vga:
        case VideoFamily::svga: code = 0x08; break;
        case VideoFamily::mcga: code = 0x0C; break;
        case VideoFamily::ega: code = 0x04; break;
        case VideoFamily::cga: code = 0x02; break;
        case VideoFamily::mda:
        case VideoFamily::herc: code = 0x01; break;
        case VideoFamily::none: return;
    }
    regs.set_al(0x1A);
    regs.set_bl(code);
    regs.set_bh(0x00);
}

}  // namespace machine::bios
