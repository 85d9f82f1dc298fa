#pragma once
// Choosing the directory: DIRECT at start-up, DIRECT1 when the directory is
// changed or turned out empty; both write the listing "RGH.TXT".
#include <string>
#include <string_view>

#include "frontend/globals.h"

namespace frontend {

// The typed path as DRIVE holds it: blank chooses the folder the program was
// started on, "C:\" (drive C:); anything else is trimmed and gets a "\".
std::string normalise_drive(std::string_view typed);

// Lists the files of DRIVE into "RGH.TXT" (no screen output, no shell).
void write_directory_listing(const Globals& globals);

// First prompt: INDEX = 0, asks for DRIVE and writes the listing.
void DIRECT(Globals& globals);

// Repeated prompt until the directory holds files (INDEX = 1, CONTINUE = 1,
// table loaded) or Esc (CONTINUE = 0).
void DIRECT1(Globals& globals);

}  // namespace frontend
