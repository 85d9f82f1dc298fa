#pragma once
// Where the menu shell keeps its own files, following the XDG base
// directories, or all in PIXMATE_HOME when that is set:
//   preferences (SYSTEM.DBF)       $XDG_CONFIG_HOME/pixmate  (~/.config/pixmate)
//   each run's file list, the spooler log
//                                  $XDG_STATE_HOME/pixmate   (~/.local/state/pixmate)
//   printed output (PRN.OUT ...)   $XDG_DATA_HOME/pixmate    (~/.local/share/pixmate)
// An XDG variable that is empty or no absolute path is passed over, as the
// XDG rules say.
#include <functional>
#include <optional>
#include <string>

namespace host {

struct ProgramHome {
    std::string preferences;
    std::string state;
    std::string output;
};

// From the settings (the environment); nothing, with a one-line `error`, when
// neither PIXMATE_HOME nor a home folder (HOME, else the user's entry) is known.
std::optional<ProgramHome> program_home(const std::function<std::optional<std::string>(const char*)>& lookup,
                                        std::string* error);

}  // namespace host
