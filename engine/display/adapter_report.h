#pragma once
// The adapter report of QV_CARD and what the rest of the engine takes from it.
#include <cstdint>
#include <string>

namespace engine {

// Class digit of the adapter report: 0 none or MDA, 2 CGA, 3 EGA, 4 MCGA,
// 5 VGA, 6 super-VGA, 7 Hercules.
int adapter_class_digit();
// The detected super-VGA chipset code (0..14), 144..149 for recognised
// adapters without a mode table, 255 when none.
int16_t detected_chipset();

// The nine-character answer: "00", the class digit, the chipset (99 when none
// with a mode table), the video memory ("1024").
std::string adapter_report();

}  // namespace engine
