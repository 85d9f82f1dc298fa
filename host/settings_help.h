#pragma once
// The settings both programs read from the environment, as --help lists them.
namespace host {

extern const char* const settings_help;

}  // namespace host
