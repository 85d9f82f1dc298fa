#pragma once
// The desktop's trash, the one file managers share (freedesktop.org's). A
// deleted file is renamed, never copied, into the trash of its own file system
// beside an info file saying where it came from and when, so that a file
// manager can put it back: the home trash for a file on the home trash's file system, else
// the trash at the top of the file's own file system.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace machine::dos {

struct TrashSettings {
    // Off with PIXMATE_TRASH=off, or with no home (neither XDG_DATA_HOME nor
    // HOME absolute): deleted files are then gone for good.
    bool enabled = false;
    std::string home_trash;  // $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash
    std::string home_base;   // the folder that must exist for it to be made: HOME, or XDG_DATA_HOME's parent
    uid_t uid = 0;           // names the top-directory trashes

    static TrashSettings from_settings(const std::function<std::optional<std::string>(const char*)>& lookup);
};

enum class TrashOutcome : uint8_t {
    trashed,   // in the trash, beside its info file
    no_trash,  // the trash is off, or none can be made on the file's file system: the file is untouched
    failed,    // the file cannot be moved (gone, its folder refuses, leads out): the file is untouched
};

struct TrashResult {
    TrashOutcome outcome = TrashOutcome::failed;
    int host_errno = 0;      // why, unless trashed
    std::string trashed_as;  // the file's host path in the trash's files/
};

// Moves the name `relative` beneath the folder `root` (links followed while
// they stay inside; a link at the end is moved itself) into the trash.
TrashResult trash_beneath(const TrashSettings& settings, const std::string& root, std::string_view relative);

}  // namespace machine::dos
