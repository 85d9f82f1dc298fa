/*
 * Answers the VESA BIOS calls: vesa_call picks a function by AL, and its result goes back in the
 * registers and, for the two information calls, in a block of guest memory at ES:DI. Modes are
 * looked up against the card's configuration, mode setting is passed on to VideoBios, and window
 * moves go to the chipset. Window positions pass in units of the granularity that VideoBios
 * reports, the same figure that mode_info gives the caller, so the two must agree.
 */
#include "machine/bios/vesa_bios.h"

#include <algorithm>
#include <array>

#include "machine/bios/video_bios.h"
#include "machine/bios/video_modes.h"
#include "machine/bios/video_rom.h"
#include "machine/machine.h"
#include "machine/video/video_card.h"

namespace machine::bios {
namespace {

using video::DisplayKind;

constexpr uint16_t failure = 0x014F;
constexpr uint16_t vbe_version = 0x0102;
constexpr std::size_t block_size = 256;

// Mode attributes: supported, extended information, colour, graphics.
constexpr uint16_t mode_supported = 0x01;
constexpr uint16_t mode_attributes = 0x02 | 0x08 | 0x10;
// Window A is read through, window B written through, both at A000h.
constexpr uint8_t window_a_attributes = 0x03;
// The windows differ in direction but share one segment, so a program can read from one part of
// memory while writing to another without moving either.
constexpr uint8_t window_b_attributes = 0x05;
constexpr uint16_t window_segment = 0xA000;
constexpr uint16_t window_kb = 64;

// Memory models.
constexpr uint8_t planar_model = 3, packed_model = 4, direct_model = 6;

// Sizes and positions of red, green, blue and the reserved bits.
using DirectFields = std::array<uint8_t, 8>;
// Each colour is a size followed by its lowest bit: five bits of red from bit 10, green from 5,
// blue from 0, and one reserved bit at 15.
constexpr DirectFields fields15{5, 10, 5, 5, 5, 0, 1, 15};
constexpr DirectFields fields16{5, 11, 6, 5, 5, 0, 0, 0};
constexpr DirectFields fields24{8, 16, 8, 8, 8, 0, 0, 0};

class Block {
public:
    // The whole block is zeroed first, so fields that the callers do not fill read as 0.
    // Construction therefore already writes to guest memory.
    Block(Machine& machine, uint16_t segment, uint16_t offset) : m_(machine), segment_(segment), offset_(offset) {
        for (std::size_t i = 0; i < block_size; ++i) put8(i, 0);
    }
    void put8(std::size_t at, uint8_t value) {
        // The offset wraps within the segment, as a 16-bit address does: offset FFF0h plus 20h
        // lands at 0010h.
        m_.write8(linear(segment_, static_cast<uint16_t>(offset_ + at)), value);
    }
    void put16(std::size_t at, uint16_t value) {
        put8(at, static_cast<uint8_t>(value));
        put8(at + 1, static_cast<uint8_t>(value >> 8));
    }

private:
    Machine& m_;
    uint16_t segment_;
    uint16_t offset_;
};

uint32_t memory_bytes(Machine& machine) { return video::video_memory_bytes(machine.video_card().config()); }

void controller_info(Machine& machine, Regs& regs) {
    Block block(machine, regs.es, regs.di);
    const char signature[] = "VESA";
    for (std::size_t i = 0; i < 4; ++i) block.put8(i, static_cast<uint8_t>(signature[i]));
    block.put16(4, vbe_version);
    // Far pointers, offset first and segment behind it, to text and a mode list that lie in the
    // video ROM.
    block.put16(6, VideoRom::oem_text);
    block.put16(8, VideoRom::segment);
    block.put16(14, VideoRom::vesa_mode_list);
    block.put16(16, VideoRom::segment);
    // Counted in 64 KB units: 1 MB is reported as 16.
    block.put16(18, static_cast<uint16_t>(memory_bytes(machine) / 0x10000));
    regs.ax = vesa_success;
}

uint8_t bits_per_pixel(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::planar16: return 4;
        case DisplayKind::direct15: return 15;
        case DisplayKind::direct16: return 16;
        case DisplayKind::direct24: return 24;
        default: return 8;
    }
}

void mode_info(Machine& machine, VideoBios& bios, Regs& regs) {
    // The low nine bits carry the mode number. An unknown mode fails before the caller's block is
    // touched.
    const VideoMode* mode = find_video_mode(ModeCall::vesa, regs.cx & 0x1FF, machine.video_card().config());
    if (!mode) {
        regs.ax = failure;
        return;
    }
    uint32_t memory = memory_bytes(machine);
    uint32_t needed = memory_needed(*mode);
    bool planar = mode->kind == DisplayKind::planar16;
    bool direct = video::bytes_per_pixel(mode->kind) > 1;

    Block block(machine, regs.es, regs.di);
    // A mode that the card knows but lacks the memory for is still described, only without the
    // supported bit.
    block.put16(0, static_cast<uint16_t>(mode_attributes | (needed <= memory ? mode_supported : 0)));
    block.put8(2, window_a_attributes);
    block.put8(3, window_b_attributes);
    block.put16(4, bios.window_granularity_kb());
    block.put16(6, window_kb);
    block.put16(8, window_segment);
    block.put16(10, window_segment);
    block.put16(16, static_cast<uint16_t>(bytes_per_line(*mode)));
    block.put16(18, mode->width);
    block.put16(20, mode->height);
    block.put8(22, 8);
    block.put8(23, 16);
    block.put8(24, planar ? 4 : 1);
    block.put8(25, bits_per_pixel(mode->kind));
    block.put8(26, 1);
    block.put8(27, planar ? planar_model : direct ? direct_model : packed_model);
    // Images that fit beyond the first: 1048576 / 307200 = 3 gives 2. A mode that does not fit
    // gives 0, since the subtraction would wrap below zero, and the cap suits the one-byte field.
    block.put8(29, static_cast<uint8_t>(std::min<uint32_t>(needed <= memory ? memory / needed - 1 : 0, 255)));
    block.put8(30, 1);
    if (direct) {
        const DirectFields& fields = mode->kind == DisplayKind::direct15   ? fields15
                                     : mode->kind == DisplayKind::direct16 ? fields16
                                                                           : fields24;
        // The eight bytes fill offsets 31 to 38 in the order of DirectFields; other modes leave
        // them 0.
        for (std::size_t i = 0; i < fields.size(); ++i) block.put8(31 + i, fields[i]);
    }
    regs.ax = vesa_success;
}

void set_mode(Machine& machine, VideoBios& bios, Regs& regs) {
    // Bit 15 keeps the memory; bit 14 asks for a linear frame buffer, which
    // this adapter does not have.
    bool keep = regs.bx & 0x8000;
    uint16_t number = regs.bx & 0x1FF;
    const VideoConfig& config = machine.video_card().config();
    const VideoMode* mode = find_video_mode(ModeCall::vesa, number, config);
    // Numbers below 100h may also name standard modes, but the VESA list is asked first.
    if (!mode && number < 0x100) mode = find_video_mode(ModeCall::standard, number, config);
    // A request for a linear frame buffer fails here without reaching bios.set_mode, so the
    // current mode stays.
    bool ok = !(regs.bx & 0x4000) && bios.set_mode(machine, mode, keep);
    regs.ax = ok ? vesa_success : failure;
}

void current_mode(Machine& machine, VideoBios& bios, Regs& regs) {
    const VideoMode* mode = bios.current_mode();
    // Where the current mode was not set by a VESA number, the mode byte of the BIOS data area at
    // 449h is reported.
    regs.bx = mode && mode->call == ModeCall::vesa ? mode->number : machine.read8(0x449);
    regs.ax = vesa_success;
}

void window_control(Machine& machine, VideoBios& bios, Regs& regs) {
    uint32_t granularity = uint32_t{bios.window_granularity_kb()} * 1024;
    // Needs a card whose vga() is not null.
    video::Chipset& chipset = machine.video_card().vga()->chipset();
    int window = regs.bl();
    // BL picks window 0 or 1, and BH sets the position with 0 or reads it with 1.
    if (window > 1 || regs.bh() > 1) {
        regs.ax = failure;
        return;
    }
    if (regs.bh() == 1) {
        regs.dx = static_cast<uint16_t>(chipset.vesa_window(window) / granularity);
        regs.ax = vesa_success;
        return;
    }
    // From units to bytes: with a granularity of 4 KB, DX = 16 gives 65536. Reading the position
    // divides by the same figure.
    uint32_t base = regs.dx * granularity;
    // Only the window's start is tested; a refused move leaves the window where it was.
    if (base >= memory_bytes(machine)) {
        regs.ax = failure;
        return;
    }
    chipset.set_vesa_window(window, base);
    regs.ax = vesa_success;
}

}  // namespace

void vesa_call(Machine& machine, VideoBios& bios, Regs& regs) {
    switch (regs.al()) {
        case 0x00: controller_info(machine, regs); break;
        case 0x01: mode_info(machine, bios, regs); break;
        case 0x02: set_mode(machine, bios, regs); break;
        case 0x03: current_mode(machine, bios, regs); break;
        case 0x05: window_control(machine, bios, regs); break;
        // A function not listed leaves the registers as they came.
        default: break;
    }
}

}  // namespace machine::bios
