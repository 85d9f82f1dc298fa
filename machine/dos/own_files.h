#pragma once
// The program's own files: its tables, their index files, the directory
// listing and the logo. Nothing but the program itself may write or delete
// them: Ctrl+F5 refuses them, and so does a print job's output.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/drive_map.h"
#include "machine/dos/file_identity.h"

namespace machine::dos {

namespace own_files {
inline constexpr std::string_view system_table = "SYSTEM.DBF";
inline constexpr std::string_view file_table = "DATABASE.DBF";
inline constexpr std::string_view marked_index = "MARKED.NTX";
inline constexpr std::string_view deleted_index = "DEL.NTX";
inline constexpr std::string_view listing = "RGH.TXT";
inline constexpr std::string_view logo = "PIXMATE.GIF";

inline constexpr std::array<std::string_view, 6> all{system_table, file_table,  marked_index,
                                                     deleted_index, listing,    logo};
}  // namespace own_files

// The host folders the program's own files live in. An empty folder is the
// folder of drive C:, as in DOS, where the program ran in its own folder.
struct OwnFilePlaces {
    std::string preferences;  // SYSTEM.DBF, shared by every run
    std::string run;          // this run's file list: DATABASE.DBF, RGH.TXT, MARKED.NTX, DEL.NTX
    std::string logo;         // PIXMATE.GIF, the program's data
};

// The host path of the program's own file `name` (one of own_files::all).
std::string own_file_location(const OwnFilePlaces& places, const DriveMap& drives, std::string_view name);

// The identities of those of the program's own files that exist.
std::vector<FileIdentity> own_file_identities(const OwnFilePlaces& places, const DriveMap& drives);

// True when `dos_name` reaches an existing file that is one of the program's
// own files, however it is spelt.
bool is_own_file(const OwnFilePlaces& places, const DriveMap& drives, std::string_view dos_name);

}  // namespace machine::dos
