#pragma once
// Drive letters mapped to host folders. PIXMATE_DRIVES="C=/srv/pics;D=/mnt/usb";
// C: is the process's current directory unless mapped.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace machine::dos {

class DriveMap {
public:
    // C: = `current_dir`, then the entries of `setting` (may override C:). On a
    // malformed setting returns nothing and sets `error` to a one-line message.
    static std::optional<DriveMap> parse(std::string_view setting, const std::string& current_dir,
                                         std::string* error);

    // Host folder of drive `letter` (either case), or nullptr when unmapped.
    const std::string* folder(char letter) const;

    // Maps drive `letter` to an existing host folder (a folder named on the
    // command line); false, nothing changed, for no drive letter.
    bool set_folder(char letter, std::string host_folder);

    char current_drive() const { return current_drive_; }
    // Current directory of a drive as a DOS path without drive, e.g. "\" or "\PICS".
    const std::string& current_directory(char letter) const;
    bool set_current_drive(char letter);
    void set_current_directory(char letter, std::string dos_path);

private:
    std::array<std::optional<std::string>, 26> folders_{};
    std::array<std::string, 26> current_dirs_{};
    char current_drive_ = 'C';
};

}  // namespace machine::dos
