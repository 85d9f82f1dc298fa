#pragma once
// The video BIOS (interrupt 10h): mode sets with the standard and the
// chipset's own mode numbers, pixels, palette registers and DAC blocks, font
// pointers, display combination and EGA information, the chipset BIOS
// functions and, on a VESA adapter, the VESA BIOS extension.
#include <cstdint>

#include "machine/bios/video_modes.h"
#include "machine/bios/video_rom.h"
#include "machine/regs.h"
#include "machine/video_config.h"

namespace machine {
class Machine;
}

namespace machine::bios {

class VideoBios {
public:
    explicit VideoBios(const VideoConfig& config) : config_(config), rom_(config) {}

    // The power-on mode set (text mode 3, or 7 on the monochrome cards).
    void start(Machine& machine);
    // Interrupt 10h. Calls this adapter's BIOS does not know leave the
    // registers unchanged.
    void call(Machine& machine, Regs& regs);

    const VideoRom& rom() const { return rom_; }
    // The mode the BIOS last set, or nullptr.
    const VideoMode* current_mode() const { return mode_; }

    // The VESA window granularity in KiB (64 unless set otherwise).
    uint16_t window_granularity_kb() const { return granularity_kb_; }
    void set_window_granularity_kb(uint16_t kb) { granularity_kb_ = kb == 0 ? 64 : kb; }

    // Sets a mode; false leaves everything as it was.
    bool set_mode(Machine& machine, const VideoMode* mode, bool keep_memory);

private:
    void set_mode_call(Machine& machine, Regs& regs);
    void write_pixel(Machine& machine, const Regs& regs);
    void read_pixel(Machine& machine, Regs& regs);
    void mode_info(Machine& machine, Regs& regs);
    void palette_call(Machine& machine, Regs& regs);
    void font_info(Machine& machine, Regs& regs);
    void ega_info(Regs& regs);
    void display_combination(Regs& regs);

    VideoConfig config_;
    VideoRom rom_;
    const VideoMode* mode_ = nullptr;
    uint16_t granularity_kb_ = 64;
};

}  // namespace machine::bios
