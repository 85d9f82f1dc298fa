#pragma once
// The view command string: "/N" + name + " /PF /SB" and the like, parsed into a
// JobContext, with the end rules applied.
#include <cstdint>
#include <string_view>

#include "engine/base/command_numbers.h"
#include "engine/base/job_context.h"

namespace engine {

// Longest command string the view, identify, memory and mouse entries take.
constexpr std::size_t max_command_length = 255;

// Fills every field with its default, applies the switches (only the first 256
// characters are examined), then the end rules. Sets `result` to 71 for each
// bad switch; never fails otherwise. Also switches the file window off.
void parse_command(JobContext& job, std::string_view text);

// The adapter-class rule of the end rules: picks the default mode for the
// adapter class of the adapter report, or flags a mode the class cannot show.
// Does nothing when both the mode and the adapter were given.
void default_mode_for_adapter(JobContext& job, bool mode_given, bool adapter_given);

}  // namespace engine
