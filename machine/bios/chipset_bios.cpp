/*
 * Answers the extra video BIOS calls of particular SVGA chipsets, which programs use to detect a
 * board, ask its memory size or set its own modes. The configured chipset selects one handler,
 * which reads the request from the registers and writes its answer back into them. A result of
 * true means the call was claimed, false that it was not.
 */
#include "machine/bios/chipset_bios.h"

#include "machine/bios/video_bios.h"
#include "machine/bios/video_modes.h"
#include "machine/machine.h"
#include "machine/video/chipset.h"
#include "machine/video/video_card.h"

namespace machine::bios {
namespace {

using namespace video::chipset_code;

// 1 for 256 KB, 2 for 512 KB, 3 for 1 MB or more.
uint8_t memory_code(uint32_t kb) { return kb >= 1024 ? 3 : kb >= 512 ? 2 : 1; }

// Claims every call with AH = 6Fh; an AL not listed leaves the registers as they were.
bool video7_call(Machine& machine, VideoBios& bios, Regs& regs) {
    if (regs.ah() != 0x6F) return false;
    const VideoConfig& config = machine.video_card().config();
    switch (regs.al()) {
        case 0x00: regs.bx = 0x5637; break;  // "V7": the extensions are there
        case 0x05: bios.set_mode(machine, find_video_mode(ModeCall::video7, regs.bl(), config), false); break;
        case 0x07:
            // Memory in 256 KB units, bit 7 for video RAM.
            regs.set_al(0x6F);
            // The division comes before the mask: 512 KB is 2 units, giving AH = 82h.
            regs.set_ah(static_cast<uint8_t>(0x80 | (config.memory_kb / 256 & 0x7F)));
            break;
        default: break;
    }
    return true;
}

bool everex_call(Machine& machine, VideoBios& bios, Regs& regs) {
    const VideoConfig& config = machine.video_card().config();
    if (regs.ax == 0x7000) {
        // The board is there; CH bits 6-7 give the memory.
        regs.set_al(0x70);
        // The code is lowered by one to start from 0: 256 KB gives CH = 00h, 512 KB 40h, 1 MB or
        // more 80h.
        regs.set_ch(static_cast<uint8_t>((memory_code(config.memory_kb) - 1) << 6));
        return true;
    }
    // AH is 0 here and the mode number is in BX. Only the Trident board claims this value; on the
    // Tseng one it returns false.
    if (regs.ax == 0x0070 && config.chipset == everex_trident) {
        bios.set_mode(machine, find_video_mode(ModeCall::everex, regs.bx, config), false);
        return true;
    }
    return false;
}

bool chips_call(Machine& machine, Regs& regs) {
    if (regs.ah() != 0x5F) return false;
    if (regs.al() == 0x00) {
        regs.set_al(0x5F);
        // BH becomes 0, 1 or 2 for 256 KB, 512 KB and 1 MB or more.
        regs.set_bh(static_cast<uint8_t>(memory_code(machine.video_card().config().memory_kb) - 1));
    }
    return true;
}

}  // namespace

bool chipset_call(Machine& machine, VideoBios& bios, Regs& regs) {
    const VideoConfig& config = machine.video_card().config();
    // The chipset value counts only for the SVGA family, so other cards claim none of these calls.
    if (config.family != VideoFamily::svga) return false;
    switch (config.chipset) {
        case video7: return video7_call(machine, bios, regs);
        case everex_tseng:
        case everex_trident: return everex_call(machine, bios, regs);
        case chips: return chips_call(machine, regs);
        default: return false;
    }
}

}  // namespace machine::bios
