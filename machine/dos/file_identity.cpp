/*
 * Resolves a DOS name and stats what it reaches beneath its drive folder, yielding an identity
 * only for a regular file.
 */
#include "machine/dos/file_identity.h"

#include "machine/dos/beneath.h"
#include "machine/dos/names.h"

namespace machine::dos {

std::optional<FileIdentity> existing_file_identity(const DriveMap& drives, std::string_view dos_name) {
    DosError error{};
    std::optional<Resolved> resolved = resolve(drives, dos_name, &error);
    if (!resolved || resolved->device != Device::none || !resolved->exists) return std::nullopt;
    // A fresh stat, because the file may have gone since it was resolved.
    std::optional<struct stat> info = stat_beneath(resolved->drive_folder, resolved->relative_path);
    if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
    return identity_of(*info);
}

}  // namespace machine::dos
