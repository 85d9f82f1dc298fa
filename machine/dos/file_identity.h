#pragma once
// Which host file a DOS name reaches: its device and inode, the same for
// every spelling (case, alias, drive letter, "..", a link inside the drive).
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/dos/drive_map.h"

namespace machine::dos {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity identity_of(const struct stat& info) {
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The existing regular file a DOS name reaches; nothing for a device, a
// folder, a missing file or a name that cannot be resolved.
std::optional<FileIdentity> existing_file_identity(const DriveMap& drives, std::string_view dos_name);

}  // namespace machine::dos
