#pragma once
// The preferences menu RETRIEV1 (F2) and the menus it opens for the printer,
// the video card, the print brightness and the slide-show interval. The
// scaling menu has a module of its own.
#include <array>
#include <string_view>

#include "frontend/globals.h"

namespace frontend {

void RETRIEV1(Globals& globals);

// The printer choices: prompt, PDRV, PRINTER.
struct PrinterChoice {
    std::string_view prompt;
    std::string_view pdrv;
    std::string_view printer;
};
extern const std::array<PrinterChoice, 6> printer_choices;

void PRINTER(Globals& globals);
// After the printer type: the file or a CUPS queue, unless the environment
// names the destination. Esc keeps the one in use.
void PRINTER_DESTINATION(Globals& globals);
void EXCARD(Globals& globals);
void BOXBRITE(Globals& globals);
void BOXTIME(Globals& globals);

}  // namespace frontend
