#pragma once
// The print job from its command string to the output device: one picture,
// from a file or from the screen, to the printer.
#include <cstdint>
#include <string_view>

#include "engine/print/print_job.h"

namespace engine {

// Runs one QV_PRANY command string (already cut to 127 characters) and
// returns the job's result code.
int16_t print_any(std::string_view command);

// Jobs use `driver` in place of driver_for's until it is set back to null
// (tests watch what a job hands its driver).
void override_print_driver(const PrintDriver* driver);

}  // namespace engine
