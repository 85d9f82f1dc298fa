#pragma once
// The engine holds a picture's name in 63 characters and a command string in
// 255 (127 for the print entries); a longer name is refused and a longer
// print string cut, its last switches lost. A command that the folder's path
// makes too long goes with that folder as the current directory and the
// picture named within it: the same picture, every switch kept.
#include <cstddef>
#include <string>

#include "machine/dos/drive_map.h"

namespace frontend {

inline constexpr std::size_t longest_engine_name = 63;
inline constexpr std::size_t longest_view_command = 255;
inline constexpr std::size_t longest_print_command = 127;

// The string to send for `command`, which may begin with "/N" + `folder`: as
// it is when it fits, else with the folder left out (`from_folder`).
struct NamedCommand {
    std::string text;
    bool from_folder = false;
};
NamedCommand command_within_limits(const std::string& command, const std::string& folder,
                                   std::size_t longest_command);

// The current drive and its directory set to a folder given as the front end
// keeps it ("C:\PICS\", "D:SUB\", "\PICS\"), and given back at the end.
class CurrentFolder {
public:
    CurrentFolder(machine::dos::DriveMap& drives, const std::string& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    machine::dos::DriveMap& drives_;
    char drive_before_;
    char drive_;
    std::string directory_before_;
};

}  // namespace frontend
