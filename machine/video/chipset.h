#pragma once
// The super-VGA chipset's own registers: the extended indices of the standard
// units, the ports of its own, and the bank register(s) that say which 64 KiB
// (or 4 KiB, 16 KiB) of video memory the window at A000h shows. Only the
// configured chipset answers; a plain VGA has none of this.
#include <array>
#include <cstdint>
#include <optional>

namespace machine::video {

enum class RegisterUnit : uint8_t { sequencer, graphics, crtc };

// Chipset codes (as the engine numbers them).
namespace chipset_code {
constexpr uint16_t video7 = 0, paradise = 1, tseng3000 = 2, ati = 3, sequencer_bank = 4, trident = 5,
                   tseng4000 = 7, everex_tseng = 8, chips = 9, ahead_a = 10, ahead_b = 11, oak = 12,
                   everex_trident = 13, vesa = 14, none = 255;
}

// Where CPU reads and writes in the window land, as byte addresses of the
// CPU's view of video memory (plane offsets in the planar modes).
struct BankWindows {
    uint32_t read = 0;
    uint32_t write = 0;
};

class Chipset {
public:
    Chipset(uint16_t code, uint32_t memory_kb);

    uint16_t code() const { return code_; }

    // An extended index of the sequencer, graphics controller or CRTC: its
    // value, or nothing when this chipset has no such register.
    std::optional<uint8_t> read_extended(RegisterUnit unit, uint8_t index);
    // False when this chipset has no such register.
    bool write_extended(RegisterUnit unit, uint8_t index, uint8_t value);

    // Ports of its own outside the VGA's: nothing / false when not its port.
    std::optional<uint8_t> read_port(uint16_t port);
    bool write_port(uint16_t port, uint8_t value);

    // The windows the bank registers select; `misc_output` is the VGA's
    // miscellaneous output register, whose bit 5 some chipsets use.
    BankWindows windows(uint8_t misc_output) const;
    // A mode set selects bank 0; returns the miscellaneous output value that
    // goes with it.
    uint8_t reset_banks(uint8_t misc_output);

    // VESA windows A (reads) and B (writes), in bytes.
    void set_vesa_window(int window, uint32_t base) { vesa_window_[window & 1] = base; }
    uint32_t vesa_window(int window) const { return vesa_window_[window & 1]; }

private:
    std::optional<uint8_t> read_sequencer(uint8_t index);
    bool write_sequencer(uint8_t index, uint8_t value);
    std::optional<uint8_t> read_graphics(uint8_t index) const;
    bool write_graphics(uint8_t index, uint8_t value);
    std::optional<uint8_t> read_crtc(uint8_t index) const;
    bool write_crtc(uint8_t index, uint8_t value);

    uint16_t code_;
    uint32_t memory_kb_;
    std::array<uint8_t, 256> sequencer_{};
    std::array<uint8_t, 256> graphics_{};
    std::array<uint8_t, 256> crtc_{};
    // Indexed registers behind ports of their own (ATI 1CEh, C&T 3D6h, Oak 3DEh).
    std::array<uint8_t, 256> own_{};
    uint8_t own_index_ = 0;
    uint8_t segment_select_ = 0;  // Tseng 3CDh, Ahead A 3D0h
    bool extensions_on_ = false;  // Video Seven, Ahead, Chips and Technologies
    bool setup_mode_ = false;     // Chips and Technologies 46E8h
    bool trident_new_mode_ = false;
    std::array<uint32_t, 2> vesa_window_{};
};

}  // namespace machine::video
