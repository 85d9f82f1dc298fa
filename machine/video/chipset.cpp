/*
 * Models the bank-switching side of one super-VGA chipset, fixed by the code given at
 * construction. Register and port accesses branch on that code and land in raw register stores,
 * where a few values act as locks or mode switches for later accesses. Nothing caches the current
 * bank: windows() decodes the stored registers into byte addresses on each call, and reset_banks()
 * rewrites the same bits so that this decoding gives zero. Some chipsets keep one bank bit in the
 * miscellaneous output register, which belongs to the caller, so it is passed in and handed back.
 */
#include "machine/video/chipset.h"

namespace machine::video {
namespace {

using namespace chipset_code;

constexpr uint32_t bank_64k = 0x10000;
// Counts as bank bit 1 for video7, as inverted bank bit 1 for everex_tseng and as bank bit 0 for
// ahead_a.
constexpr uint8_t misc_page_bit = 0x20;

// Video memory as the chipsets' memory registers report it: 0 256 KB,
// 1 512 KB, 2 1 MB or more.
uint8_t memory_step(uint32_t kb) { return kb >= 1024 ? 2 : kb >= 512 ? 1 : 0; }

}  // namespace

Chipset::Chipset(uint16_t code, uint32_t memory_kb) : code_(code), memory_kb_(memory_kb) {
    if (code_ == oak) own_index_ = 0x11;  // the BIOS leaves the bank register selected
    // Both start at bank 0 with the 64 KiB segment configuration bit set.
    if (code_ == tseng3000) segment_select_ = 0x40;
    // windows() looks only at bits 0-5 of this value, so 40h still decodes to bank 0 for both
    // reads and writes.
    if (code_ == sequencer_bank) sequencer_[0x06] = 0x40;
}

// Not const, because reading a sequencer register can change state (see trident index 0Bh).
std::optional<uint8_t> Chipset::read_extended(RegisterUnit unit, uint8_t index) {
    switch (unit) {
        case RegisterUnit::sequencer: return read_sequencer(index);
        case RegisterUnit::graphics: return read_graphics(index);
        case RegisterUnit::crtc: return read_crtc(index);
    }
    // Reached only if unit holds a value outside the enumeration.
    return std::nullopt;
}

bool Chipset::write_extended(RegisterUnit unit, uint8_t index, uint8_t value) {
    switch (unit) {
        case RegisterUnit::sequencer: return write_sequencer(index, value);
        case RegisterUnit::graphics: return write_graphics(index, value);
        case RegisterUnit::crtc: return write_crtc(index, value);
    }
    return false;
}

std::optional<uint8_t> Chipset::read_sequencer(uint8_t index) {
    switch (code_) {
        case video7:
            // 06h reads 1 while the extensions are on; 80h-FFh only then.
            if (index == 0x06) return extensions_on_ ? 1 : 0;
            if (index >= 0x80 && extensions_on_) return sequencer_[index];
            // With the extensions off, 80h-FFh read as if the register did not exist, although
            // writes to them are still claimed.
            return std::nullopt;
        case sequencer_bank:
            if (index == 0x06) return sequencer_[index];
            return std::nullopt;
        case trident:
        case everex_trident:
            // Reading the version register switches to the new register set.
            if (index == 0x0B) {
                // This read has a side effect that matters: index 0Eh takes a bank only after it,
                // and a write to 0Bh undoes it.
                trident_new_mode_ = true;
                return 0x03;
            }
            if (index == 0x0C || index == 0x0D) return sequencer_[index];
            // The page register reads back as written (bit 1 is inverted on the way in).
            if (index == 0x0E) return static_cast<uint8_t>(sequencer_[index] ^ 0x02);
            return std::nullopt;
        case everex_tseng:
            if (index == 0x08) return sequencer_[index];
            return std::nullopt;
        default: return std::nullopt;
    }
}

// True means that the register belongs to this chipset, not that the value was stored: writes to a
// locked register are dropped and still return true.
bool Chipset::write_sequencer(uint8_t index, uint8_t value) {
    switch (code_) {
        case video7:
            if (index == 0x06) {
                // Only these two values move the switch; another value leaves it as it was.
                if (value == 0xEA) extensions_on_ = true;
                if (value == 0xAE) extensions_on_ = false;
                return true;
            }
            if (index >= 0x80) {
                if (extensions_on_) sequencer_[index] = value;
                return true;
            }
            return false;
        case sequencer_bank:
            if (index != 0x06) return false;
            sequencer_[index] = value;
            return true;
        case trident:
        case everex_trident:
            if (index == 0x0B) {
                // The value written is irrelevant; the write itself leaves the new register set.
                trident_new_mode_ = false;
                return true;
            }
            if (index == 0x0C || index == 0x0D) {
                sequencer_[index] = value;
                return true;
            }
            if (index == 0x0E) {
                // Kept with bit 1 already flipped, so that windows() can use the low four bits
                // directly. Writing 07h stores 05h, which selects bank 5 at 50000h, and reads back
                // as 07h.
                if (trident_new_mode_) sequencer_[index] = static_cast<uint8_t>(value ^ 0x02);
                return true;
            }
            return false;
        case everex_tseng:
            if (index != 0x08) return false;
            sequencer_[index] = value;
            return true;
        default: return false;
    }
}

std::optional<uint8_t> Chipset::read_graphics(uint8_t index) const {
    switch (code_) {
        case paradise:
            // Reading needs no unlocking; only writes to 09h-0Eh are guarded.
            if (index >= 0x09 && index <= 0x0F) return graphics_[index];
            return std::nullopt;
        case ahead_a:
        case ahead_b:
            // 0Fh answers with the chip version while the extensions are on.
            if (index == 0x0F) return extensions_on_ ? (code_ == ahead_a ? 0x20 : 0x21) : 0x00;
            // These stay readable with the extensions off; only writing depends on them.
            if (index >= 0x0C && index <= 0x0E) return graphics_[index];
            return std::nullopt;
        default: return std::nullopt;
    }
}

bool Chipset::write_graphics(uint8_t index, uint8_t value) {
    switch (code_) {
        case paradise:
            // The lock register itself must take writes at any time, or 09h-0Eh could never be
            // unlocked.
            if (index == 0x0F) {
                graphics_[index] = value;
                return true;
            }
            if (index >= 0x09 && index <= 0x0E) {
                // PR0-PR5 take writes only after 05h unlocks them in 0Fh.
                if ((graphics_[0x0F] & 0x07) == 0x05) graphics_[index] = value;
                return true;
            }
            return false;
        case ahead_a:
        case ahead_b:
            if (index == 0x0F) {
                // The value is not stored: exactly 20h turns the extensions on, and anything else
                // turns them off.
                extensions_on_ = value == 0x20;
                return true;
            }
            if (index >= 0x0C && index <= 0x0E) {
                if (extensions_on_) graphics_[index] = value;
                return true;
            }
            return false;
        default: return false;
    }
}

std::optional<uint8_t> Chipset::read_crtc(uint8_t index) const {
    switch (code_) {
        case tseng3000:
            if (index >= 0x23 && index <= 0x25) return crtc_[index];
            return std::nullopt;
        case tseng4000:
            // 37h: bit 3 set and the memory size in bits 0-1.
            if (index == 0x37) return static_cast<uint8_t>(0x08 | (memory_step(memory_kb_) + 1));
            if (index >= 0x32 && index <= 0x36) return crtc_[index];
            return std::nullopt;
        case sequencer_bank:
            if (index == 0x2E) return crtc_[index];
            return std::nullopt;
        case trident:
        case everex_trident:
            if (index == 0x1F) return memory_step(memory_kb_);
            return std::nullopt;
        default: return std::nullopt;
    }
}

// Cases that break out of the switch have passed their range check and share the store at the end.
bool Chipset::write_crtc(uint8_t index, uint8_t value) {
    switch (code_) {
        case tseng3000:
            if (index < 0x23 || index > 0x25) return false;
            break;
        case tseng4000:
            if (index < 0x32 || index > 0x37) return false;
            break;
        case sequencer_bank:
            if (index != 0x2E) return false;
            break;
        case trident:
        case everex_trident:
            // Claimed but not stored, since read_crtc() works this register out from the memory
            // size.
            return index == 0x1F;
        default: return false;
    }
    crtc_[index] = value;
    return true;
}

std::optional<uint8_t> Chipset::read_port(uint16_t port) {
    switch (code_) {
        case tseng3000:
        case tseng4000:
            if (port == 0x3CD) return segment_select_;
            return std::nullopt;
        case ati:
            if (port == 0x1CE) return own_index_;
            // The index is a byte and the array has 256 entries, so no selected index can run past
            // the end.
            if (port == 0x1CF) return own_[own_index_];
            return std::nullopt;
        case chips:
            // While the extensions are off both ports read as absent, as on a chipset without
            // them.
            if (port == 0x3D6 && extensions_on_) return own_index_;
            if (port == 0x3D7 && extensions_on_) return own_[own_index_];
            return std::nullopt;
        case ahead_a:
            if (port == 0x3D0) return segment_select_;
            return std::nullopt;
        case oak:
            if (port == 0x3DE) return own_index_;
            // 0Dh bit 7: 512 KB or more.
            if (port == 0x3DF) return own_index_ == 0x0D ? (memory_kb_ >= 512 ? 0x80 : 0x00) : own_[own_index_];
            return std::nullopt;
        default: return std::nullopt;
    }
}

bool Chipset::write_port(uint16_t port, uint8_t value) {
    switch (code_) {
        case tseng3000:
            if (port != 0x3CD) return false;
            segment_select_ = value;
            return true;
        case tseng4000:
            // 3BFh and 3D8h take the key that opens the extended registers.
            if (port == 0x3BF || port == 0x3D8) return true;
            if (port != 0x3CD) return false;
            segment_select_ = value;
            return true;
        case ati:
        case oak: {
            // Both chipsets use an index port followed by its data port, so only the first number
            // differs.
            uint16_t index_port = code_ == ati ? 0x1CE : 0x3DE;
            if (port == index_port) {
                own_index_ = value;
                return true;
            }
            if (port != index_port + 1) return false;
            own_[own_index_] = value;
            return true;
        }
        case chips:
            // 46E8h bit 4 opens set-up, where 103h bit 7 turns the extensions
            // on; only then do 3D6h and 3D7h reach the extended registers.
            switch (port) {
                // Leaving set-up later does not turn the extensions off; it only stops 103h from
                // changing them. A full sequence is 46E8h = 10h, 103h = 80h, 3D6h = 10h, 3D7h =
                // 04h, after which windows() gives 4 x 4000h = 10000h.
                case 0x46E8: setup_mode_ = value & 0x10; return true;
                case 0x103:
                    if (setup_mode_) extensions_on_ = value & 0x80;
                    return true;
                case 0x3D6:
                    if (extensions_on_) own_index_ = value;
                    return true;
                case 0x3D7:
                    if (extensions_on_) own_[own_index_] = value;
                    return true;
                default: return false;
            }
        case ahead_a:
            if (port != 0x3D0) return false;
            segment_select_ = value;
            return true;
        default: return false;
    }
}

// The addresses are not limited to the memory size, so a bank beyond the installed memory comes
// back as it was selected.
BankWindows Chipset::windows(uint8_t misc_output) const {
    auto banks = [](uint32_t read, uint32_t write) { return BankWindows{read * bank_64k, write * bank_64k}; };
    uint32_t misc_bit = (misc_output & misc_page_bit) ? 1 : 0;
    switch (code_) {
        case video7: {
            // Bit 0 in F9h, bit 1 in the page bit, bits 2-3 in F6h (write
            // bank in bits 2-3, read bank in bits 0-1).
            uint32_t low = (sequencer_[0xF9] & 1u) | misc_bit << 1;
            return banks(low | (sequencer_[0xF6] & 0x03u) << 2, low | (sequencer_[0xF6] & 0x0Cu));
        }
        case paradise: {
            // 4 KiB units.
            uint32_t base = graphics_[0x09] * 0x1000u;
            return BankWindows{base, base};
        }
        case tseng3000:
        case sequencer_bank: {
            // Both lay the register out alike, reads in bits 3-5 and writes in bits 0-2: 4Ah reads
            // bank 1 and writes bank 2.
            uint8_t select = code_ == tseng3000 ? segment_select_ : sequencer_[0x06];
            return banks((select >> 3) & 7u, select & 7u);
        }
        // Reads use the high nibble and writes the low one: 21h reads at 20000h and writes at
        // 10000h.
        case tseng4000: return banks(segment_select_ >> 4, segment_select_ & 0x0Fu);
        case ati: {
            // The bank lies in bits 1-4, so 06h selects bank 3.
            uint32_t bank = (own_[0xB2] >> 1) & 0x0Fu;
            return banks(bank, bank);
        }
        case trident:
        case everex_trident: {
            uint32_t bank = sequencer_[0x0E] & 0x0Fu;
            return banks(bank, bank);
        }
        case everex_tseng: {
            // Bit 0 in sequencer 08h bit 7, bit 1 the inverted page bit.
            uint32_t bank = (sequencer_[0x08] >> 7) | (misc_bit ^ 1) << 1;
            return banks(bank, bank);
        }
        case chips: {
            // 16 KiB units.
            uint32_t base = own_[0x10] * 0x4000u;
            return BankWindows{base, base};
        }
        case ahead_a: {
            // The port supplies the upper three bits and the page bit the lowest: 3 with the page
            // bit set is bank 7.
            uint32_t bank = (segment_select_ & 7u) << 1 | misc_bit;
            return banks(bank, bank);
        }
        case ahead_b: return banks(graphics_[0x0D] >> 4, graphics_[0x0D] & 0x0Fu);
        case oak: return banks(own_[0x11] >> 4, own_[0x11] & 0x0Fu);
        // Already byte addresses, so they are not scaled by a bank size.
        case vesa: return BankWindows{vesa_window_[0], vesa_window_[1]};
        default: return BankWindows{};
    }
}

// Stores straight into the registers, so it works even while the extensions are off or the
// registers are locked. Where a register holds other bits beside the bank, most cases clear only
// the bank field.
uint8_t Chipset::reset_banks(uint8_t misc_output) {
    uint8_t misc = misc_output;
    switch (code_) {
        case video7:
            sequencer_[0xF9] = 0;
            sequencer_[0xF6] &= 0xF0;
            misc &= static_cast<uint8_t>(~misc_page_bit);
            break;
        case paradise: graphics_[0x09] = 0; break;
        case tseng3000: segment_select_ = 0x40; break;
        case sequencer_bank: sequencer_[0x06] = 0x40; break;
        case tseng4000: segment_select_ = 0; break;
        // E1h clears bits 1-4, the field windows() reads, and keeps the others.
        case ati: own_[0xB2] &= 0xE1; break;
        case trident:
        // This is the stored form, so the program reads 02h from the page register afterwards.
        case everex_trident: sequencer_[0x0E] = 0; break;
        case everex_tseng:
            sequencer_[0x08] &= 0x7F;
            // The page bit is inverted here, so bank 0 needs it set, whereas video7 and ahead_a
            // need it clear.
            misc |= misc_page_bit;
            break;
        case chips: own_[0x10] = 0; break;
        case ahead_a:
            segment_select_ &= 0xF8;
            misc &= static_cast<uint8_t>(~misc_page_bit);
            break;
        case ahead_b: graphics_[0x0D] = 0; break;
        case oak: own_[0x11] = 0; break;
        case vesa: vesa_window_ = {}; break;
        default: break;
    }
    // The caller has to put this value into effect, or an old page bit would still add to the
    // bank.
    return misc;
}

}  // namespace machine::video
