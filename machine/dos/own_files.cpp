/*
 * Works out where the program's own files lie on the host and tells whether a DOS name reaches one
 * by comparing file identities, not paths. The list of identities is built anew on each query, so
 * files made or replaced since the last one count.
 */
#include "machine/dos/own_files.h"

#include <sys/stat.h>

#include <algorithm>

namespace machine::dos {

namespace {

const std::string& folder_of(const OwnFilePlaces& places, std::string_view name) {
    if (name == own_files::system_table) return places.preferences;
    if (name == own_files::logo) return places.logo;
    // Any other name lands here unchecked; the comparisons above are case-sensitive.
    return places.run;
}

std::optional<FileIdentity> host_file_identity(const std::string& host_path) {
    struct stat info {};
    // stat follows links, so a linked file yields its target's identity.
    if (::stat(host_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return identity_of(info);
}

}  // namespace

std::string own_file_location(const OwnFilePlaces& places, const DriveMap& drives, std::string_view name) {
    const std::string& folder = folder_of(places, name);
    if (!folder.empty()) return folder + "/" + std::string(name);
    const std::string* drive_c = drives.folder('C');
    // With no folder for C:, the current directory serves.
    const std::string root = drive_c ? *drive_c : std::string(".");
    // Root "/" is emptied first, giving "/RGH.TXT" rather than "//RGH.TXT".
    return (root == "/" ? std::string() : root) + "/" + std::string(name);
}

std::vector<FileIdentity> own_file_identities(const OwnFilePlaces& places, const DriveMap& drives) {
    std::vector<FileIdentity> identities;
    // Missing files are skipped, so positions don't match own_files::all.
    for (std::string_view name : own_files::all)
        if (auto identity = host_file_identity(own_file_location(places, drives, name)))
            identities.push_back(*identity);
    return identities;
}

bool is_own_file(const OwnFilePlaces& places, const DriveMap& drives, std::string_view dos_name) {
    const std::optional<FileIdentity> identity = existing_file_identity(drives, dos_name);
    if (!identity) return false;
    const std::vector<FileIdentity> own = own_file_identities(places, drives);
    return std::find(own.begin(), own.end(), *identity) != own.end();
}

}  // namespace machine::dos
