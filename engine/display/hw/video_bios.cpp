/*
 * Wraps INT 10h services in typed functions: each loads a register set, hands it to call and takes
 * any answer from the returned copy. Services that move tables go through a ConventionalBuffer,
 * since the BIOS takes a real-mode segment:offset and not a C++ pointer; input is copied in before
 * the interrupt, output is copied out after it. A false result means no buffer, a bad DAC range or
 * a refused VESA call; the palette and DAC calls do not check what the BIOS answered.
 */
#include "engine/display/hw/video_bios.h"

#include "engine/display/hw/conventional_buffer.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace engine::hw {
namespace {

constexpr uint8_t video_interrupt = 0x10;
constexpr std::size_t vesa_mode_info_size = 256;
constexpr std::size_t dac_entry_bytes = 3;
constexpr uint16_t dac_entries = 256;

machine::Regs call(machine::Regs regs) {
    machine::pc().interrupt(video_interrupt, regs);
    return regs;
}

// The sum is worked out in int, so it cannot wrap at 16 bits: first 65535 with count 2 gives 65537
// and is refused, while first 255 with count 1 gives 256 and fits.
bool dac_block_fits(uint16_t first, uint16_t count) { return count > 0 && first + count <= dac_entries; }

}  // namespace

uint16_t bios_set_mode(uint8_t function, uint8_t mode, uint16_t bx) {
    machine::Regs regs;
    regs.set_ah(function);
    regs.set_al(mode);
    regs.bx = bx;
    return call(regs).ax;
}

void bios_write_pixel(uint16_t column, uint16_t row, uint8_t colour) {
    machine::Regs regs;
    regs.set_ah(0x0C);
    regs.set_al(colour);
    regs.cx = column;
    regs.dx = row;
    call(regs);
}

uint8_t bios_read_pixel(uint16_t column, uint16_t row) {
    machine::Regs regs;
    regs.set_ah(0x0D);
    regs.cx = column;
    regs.dx = row;
    return call(regs).al();
}

bool bios_set_palette_registers(const PaletteRegisters& registers) {
    ConventionalBuffer buffer(registers.size());
    if (!buffer.ok()) return false;
    buffer.write(registers.data(), registers.size());
    machine::Regs regs;
    regs.ax = 0x1002;
    regs.es = buffer.segment();
    regs.dx = 0;
    call(regs);
    return true;
}

bool bios_read_palette_registers(std::array<uint8_t, 16>& registers) {
    // Function 1009h stores 17 bytes, the overscan register last, so the buffer needs one byte
    // more than is copied out.
    ConventionalBuffer buffer(registers.size() + 1);
    if (!buffer.ok()) return false;
    machine::Regs regs;
    regs.ax = 0x1009;
    regs.es = buffer.segment();
    regs.dx = 0;
    call(regs);
    buffer.read(registers.data(), registers.size());
    return true;
}

BiosFontAddress bios_font_address(uint8_t bios_font) {
    machine::Regs regs;
    regs.ax = 0x1130;
    regs.set_bh(bios_font);
    // Zeroed beforehand so that a BIOS that ignores the call leaves segment 0 as the sign of no
    // answer.
    regs.es = 0;
    regs.bp = 0;
    const machine::Regs answer = call(regs);
    return {answer.es, answer.bp};
}

bool bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb6) {
    if (!dac_block_fits(first, count)) return false;
    ConventionalBuffer buffer(std::size_t{count} * dac_entry_bytes);
    if (!buffer.ok()) return false;
    buffer.write(rgb6, buffer.size());
    machine::Regs regs;
    regs.ax = 0x1012;
    regs.bx = first;
    regs.cx = count;
    regs.es = buffer.segment();
    regs.dx = 0;
    call(regs);
    return true;
}

bool bios_read_dac_block(uint16_t first, uint16_t count, uint8_t* rgb6) {
    if (!dac_block_fits(first, count)) return false;
    ConventionalBuffer buffer(std::size_t{count} * dac_entry_bytes);
    if (!buffer.ok()) return false;
    machine::Regs regs;
    regs.ax = 0x1017;
    regs.bx = first;
    regs.cx = count;
    regs.es = buffer.segment();
    regs.dx = 0;
    call(regs);
    buffer.read(rgb6, buffer.size());
    return true;
}

bool bios_vesa_mode_info(uint16_t vesa_mode, VesaModeInfo* info) {
    ConventionalBuffer buffer(vesa_mode_info_size);
    if (!buffer.ok()) return false;
    machine::Regs regs;
    regs.ax = 0x4F01;
    regs.cx = vesa_mode;
    regs.es = buffer.segment();
    regs.di = 0;
    // Tested before any field is stored, so a refused call leaves the caller's structure as it
    // was.
    if (call(regs).ax != vesa_success) return false;
    info->granularity_kb = buffer.word(4);
    info->bytes_per_line = buffer.word(16);
    info->red_position = buffer.byte(32);
    info->green_position = buffer.byte(34);
    info->blue_position = buffer.byte(36);
    return true;
}

void bios_vesa_set_window(uint8_t window, uint16_t position) {
    machine::Regs regs;
    regs.ax = 0x4F05;
    // BL takes the window; BH stays 0, which asks to set the position and not to read it.
    regs.bx = window;
    regs.dx = position;
    call(regs);
}

}  // namespace engine::hw
