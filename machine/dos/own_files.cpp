#include "machine/dos/own_files.h"

#include <algorithm>

namespace machine::dos {

std::string own_file_location(std::string_view name) { return std::string(name); }

std::vector<FileIdentity> own_file_identities(const DriveMap& drives) {
    std::vector<FileIdentity> identities;
    for (std::string_view name : own_files::all)
        if (auto identity = existing_file_identity(drives, own_file_location(name))) identities.push_back(*identity);
    return identities;
}

bool is_own_file(const DriveMap& drives, std::string_view dos_name) {
    const std::optional<FileIdentity> identity = existing_file_identity(drives, dos_name);
    if (!identity) return false;
    const std::vector<FileIdentity> own = own_file_identities(drives);
    return std::find(own.begin(), own.end(), *identity) != own.end();
}

}  // namespace machine::dos
