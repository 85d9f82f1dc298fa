#pragma once
// DOS names on host folders: drive letters, backslashes, case-insensitive
// components, and 8.3 aliases ("LON~MT0E.GIF") for host names that are not
// valid 8.3 names. Every DOS name the program uses goes through here.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/dos_error.h"
#include "machine/dos/drive_map.h"

namespace machine::dos {

// The character devices, recognised by base name whatever the folder,
// extension or case ("C:\PICS\Lpt1.TXT" is LPT1).
enum class Device : uint8_t { none, prn, lpt1, lpt2, lpt3, com1, com2, com3, com4, con, nul };

Device device_for_name(std::string_view dos_name);
const char* device_name(Device device);  // "PRN", "LPT1", ...

// True when `name` is a valid 8.3 name (upper or lower case letters allowed).
bool is_valid_short_name(std::string_view name);

// The DOS names of a folder's host names, in the order given: a valid 8.3
// name upper-cased, anything else (or a second name differing only in case,
// or a device name) an alias such as "HOL~DJYU.GIF" drawn from a hash of the
// whole host name. A file keeps its DOS name whatever other files come or go,
// in this run and the next, unless one arrives that wants the very same name
// (a file of that 8.3 name, or one first in byte order); a case twin is
// aliased only while the twin first in byte order is there. Empty for a name
// no alias is left for.
std::vector<std::string> dos_names_for(const std::vector<std::string>& host_names);

struct DirEntry {
    std::string dos_name;   // 8.3 name as DOS lists it, upper case ("HOL~DJYU.GIF")
    std::string host_name;  // name in the host folder
    bool is_directory = false;
    bool is_file = false;   // a regular file (links followed inside the drive)
    uint64_t size = 0;
    std::time_t modified = 0;
};

// The entries of one host folder as DOS sees them, in host name order, with
// their aliases (dos_names_for). "." and ".." are not listed, nor links
// that lead out of `drive_folder` or nowhere. `relative` is the folder's path
// beneath the drive's folder ("" for the drive's folder itself).
std::vector<DirEntry> list_drive_folder(const std::string& drive_folder, const std::string& relative);
// A folder that is its own drive.
std::vector<DirEntry> list_host_folder(const std::string& host_folder);

struct Resolved {
    Device device = Device::none;  // set when the name is a device
    char drive = 'C';              // the drive the name is on, upper case
    std::string host_path;         // for files: the host path (last component may not exist)
    std::string drive_folder;      // the drive's host folder, which the name never leaves
    std::string relative_path;     // host_path beneath drive_folder ("" for the folder itself)
    bool exists = false;           // the last component exists on the host
    bool is_directory = false;
};

// Resolves a DOS name against the drive map. Existing components are matched
// case-insensitively or by alias; a missing last component keeps its name as
// written (for creating). Refuses names that would leave the drive's folder
// (by "..", or by a symlink on the way or at the end that leads out),
// unmapped drives, missing folders on the way, and names with characters DOS
// does not allow. Open, create and delete the result with beneath.h, from
// drive_folder and relative_path, so that nothing swapped in meanwhile leads out.
std::optional<Resolved> resolve(const DriveMap& drives, std::string_view dos_name, DosError* error);

}  // namespace machine::dos
