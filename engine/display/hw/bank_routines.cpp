/*
 * Switches the 64 KiB bank of video memory by writing the registers of the chipset in use.
 * run_bank_routine picks the routine from the adapter code, and each routine spreads the bank
 * number over the bits its hardware expects. Several read a register first and put back the bits
 * that are not part of the bank, and several must unlock extended registers before the bank write
 * takes effect. Nothing here remembers the current bank.
 */
#include "engine/display/hw/bank_routines.h"

#include "engine/base/chipsets.h"
#include "engine/display/hw/ports.h"
#include "engine/display/hw/video_bios.h"

namespace engine::hw {
namespace {

constexpr uint16_t ati_extended_port = 0x1CE;
constexpr uint16_t tseng_segment_port = 0x3CD;
constexpr uint16_t ct_setup_port = 0x46E8;
constexpr uint16_t ct_option_port = 0x103;
constexpr uint16_t ct_extension_port = 0x3D6;
constexpr uint16_t ahead_a_bank_port = 0x3D0;
constexpr uint16_t oak_bank_port = 0x3DF;

uint8_t byte(int value) { return static_cast<uint8_t>(value & 0xFF); }

// The number is split three ways: bit 0 to register F9h, bit 1 to the miscellaneous output, bits 2
// and 3 to both halves of F6h's low nibble. Bank 6 gives 0, true and 5.
void video_seven(int n) {
    write_indexed(sequencer_index, 0x06, 0xEA);  // unlock the extensions
    write_indexed(sequencer_index, 0xF9, byte(n & 1));
    const uint8_t old = read_indexed(sequencer_index, 0xF6);
    write_indexed(sequencer_index, 0xF6, byte((old & 0xF0) | (n & 0x0C) | ((n & 0x0C) >> 2)));
    set_misc_output_bit5((n & 2) != 0);
}

void paradise(int n) {
    write_indexed(graphics_index, 0x0F, 0x05);  // unlock
    write_indexed(graphics_index, 0x09, byte(n * 16));  // bank in 4 KiB units
}

// The bank goes into two 3-bit fields at once; bank 5 writes 0x40 | 0x28 | 5 = 0x6D.
void tseng_et3000(int n) { out_port(tseng_segment_port, byte(0x40 | (n & 7) << 3 | (n & 7))); }

void ati(int n) {
    const uint8_t old = read_indexed(ati_extended_port, 0xB2);
    // Mask E1h clears bits 1 to 4, where the bank goes, and keeps the others.
    write_indexed(ati_extended_port, 0xB2, byte((old & 0xE1) | (n << 1)));
}

void sequencer_06(int n) { write_indexed(sequencer_index, 0x06, byte(0x40 | n << 3 | n)); }

void trident(int n) {
    const uint8_t misc = read_indexed(graphics_index, 0x06);
    write_indexed(graphics_index, 0x06, byte(misc | 0x04));
    // The value read is not needed, but the read itself must stay and must come before the write
    // to 0Eh.
    read_indexed(sequencer_index, 0x0B);  // reading the version selects the new register set
    // Bit 1 is written inverted, so bank 0 writes 2 and bank 2 writes 0.
    write_indexed(sequencer_index, 0x0E, byte(n ^ 2));
}

void tseng_et4000(int n) {
    out_port(hercules_configuration, 0x03);  // key
    out_port(cga_mode_control, 0xA0);
    // Multiplying by 17 copies the nibble into both halves: bank 5 becomes 55h.
    out_port(tseng_segment_port, byte((n & 15) * 17));
}

void everex(int n) {
    const uint8_t old = read_indexed(sequencer_index, 0x08);
    write_indexed(sequencer_index, 0x08, byte((old & 0x7F) | (n & 1) << 7));
    // Bit 1 of the bank is inverted here, unlike in video_seven.
    set_misc_output_bit5((n & 2) == 0);
}

void chips_and_technologies(int n) {
    out_port(ct_setup_port, 0x1E);  // set-up mode
    out_port(ct_option_port, 0x80);  // extensions on
    out_port(ct_setup_port, 0x0E);
    // The register counts in steps of a quarter bank, so bank 3 writes 12.
    write_indexed(ct_extension_port, 0x10, byte(n * 4));
}

void ahead_a(int n) {
    write_indexed(graphics_index, 0x0F, 0x20);  // enable the extensions
    set_misc_output_bit5((n & 1) != 0);
    out_port(graphics_data, 0x00);
    const uint8_t old = in_port(ahead_a_bank_port);
    // Bit 0 has gone to the miscellaneous output, so only the rest goes here; bank 5 sets that bit
    // and writes 2.
    out_port(ahead_a_bank_port, byte((old & 0xF8) | (n >> 1)));
}

void ahead_b(int n) {
    write_indexed(graphics_index, 0x0F, 0x20);  // enable the extensions
    write_indexed(graphics_index, 0x0D, byte(n | n << 4));
}

void oak(int n) { out_port(oak_bank_port, byte((n & 15) * 17)); }

// Both windows move together because an adapter may read through one and write through the other.
// With 16 granules per bank, bank 3 is position 48.
void vesa(int n, uint16_t multiplier) {
    const auto position = static_cast<uint16_t>(n * multiplier);
    bios_vesa_set_window(0, position);
    bios_vesa_set_window(1, position);
}

}  // namespace

// The Hercules code lies inside the range but has no banks to switch.
bool has_bank_routine(int16_t adapter) {
    return adapter >= chipset_video7 && adapter <= last_chipset_with_table && adapter != chipset_hercules;
}

void run_bank_routine(int16_t adapter, int32_t bank, uint16_t vesa_multiplier) {
    const int n = static_cast<int>(bank);
    switch (adapter) {
        case chipset_video7: video_seven(n); break;
        case chipset_paradise: paradise(n); break;
        case chipset_tseng3000: tseng_et3000(n); break;
        case chipset_ati: ati(n); break;
        case chipset_sequencer_bank: sequencer_06(n); break;
        case chipset_trident:
        case chipset_everex_trident: trident(n); break;
        case chipset_tseng4000: tseng_et4000(n); break;
        case chipset_everex_tseng: everex(n); break;
        case chipset_chips: chips_and_technologies(n); break;
        case chipset_ahead_a: ahead_a(n); break;
        case chipset_ahead_b: ahead_b(n); break;
        case chipset_oak: oak(n); break;
        case chipset_vesa: vesa(n, vesa_multiplier); break;
        default: break;
    }
}

}  // namespace engine::hw
