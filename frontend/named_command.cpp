/*
 * Shortens a command by leaving out the picture's folder, and makes that folder current for as
 * long as a `CurrentFolder` lives, so that the bare name still finds the picture.
 */
#include "frontend/named_command.h"

#include "machine/ascii.h"

namespace frontend {

NamedCommand command_within_limits(const std::string& command, const std::string& folder,
                                   std::size_t longest_command) {
    // The folder must end in its separator: with "C:\PICS\" the command "/NC:\PICS\SUN.PCX /PF"
    // can become "/NSUN.PCX /PF".
    const std::string prefix = "/N" + folder;
    if (folder.empty() || command.compare(0, prefix.size(), prefix) != 0) return {command, false};
    // Without a blank the name runs to the end; the 2 taken off next is the "/N".
    const std::size_t name_end = std::min(command.find(' '), command.size());
    if (name_end - 2 <= longest_engine_name && command.size() <= longest_command) return {command, false};
    return {"/N" + command.substr(prefix.size()), true};
}

CurrentFolder::CurrentFolder(machine::dos::DriveMap& drives, const std::string& folder)
    : drives_(drives), drive_before_(drives.current_drive()), drive_(drives.current_drive()) {
    std::string path = folder;
    if (path.size() >= 2 && path[1] == ':' && machine::is_ascii_letter(path[0])) {
        drive_ = machine::ascii_upper(path[0]);
        path.erase(0, 2);
    }
    directory_before_ = drives_.current_directory(drive_);
    // A path without its root starts in the drive's current directory.
    if (path.empty() || (path.front() != '\\' && path.front() != '/')) {
        const std::string& current = directory_before_;
        path = current + (current.empty() || current.back() == '\\' ? "" : "\\") + path;
    }
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    // Both old values are already held by now, and the destructor needs them.
    drives_.set_current_drive(drive_);
    drives_.set_current_directory(drive_, path);
}

CurrentFolder::~CurrentFolder() {
    drives_.set_current_directory(drive_, directory_before_);
    drives_.set_current_drive(drive_before_);
}

}  // namespace frontend
