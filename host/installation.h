#pragma once
// Where an installed program finds what it needs: its libraries beside it
// (the run path), its data files under its prefix's share/pixmate, found
// from the program's own path (/proc/self/exe), never from the checkout it
// was built in.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace host {

// The version of the programs, as the build names it.
extern const char* const program_version;

// The data files the programs read by their DOS names.
inline constexpr const char* logo_file = "PIXMATE.GIF";
inline constexpr const char* hercules_font_file = "QV_8X13.FNT";

// The data folder of an installed program (PREFIX/share/pixmate for
// PREFIX/bin/NAME); nothing when the program does not sit in an installed
// bin folder (a build tree), or its path cannot be read.
std::optional<std::filesystem::path> installed_data_folder();

// The folder of the host modules: PIXMATE_LIB_FROM_BIN from the program's
// own folder, where installing puts them and where the build makes them;
// nothing when the program's path cannot be read.
std::optional<std::filesystem::path> module_folder();

// Says on stderr, one line each, which of `names` an installed program's data
// folder lacks; true when none is missing or the program is not installed.
bool report_missing_data(const char* program, std::initializer_list<const char*> names);

}  // namespace host
