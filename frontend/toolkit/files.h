#pragma once
// Files by DOS name, through the DOS layer, or by absolute host path (a name
// beginning with "/"): the program's own files live in its home, outside
// every drive. Typed names always carry a drive, so they are never taken for
// host paths.
#include <optional>
#include <string>
#include <string_view>

namespace frontend::toolkit {

// The host file a name reaches; nothing for a device, a folder or a name that
// cannot be resolved.
std::optional<std::string> file_host_path(std::string_view name);

// Deletes a file; a missing file or a failure is not reported.
void delete_file(std::string_view dos_name);
// Deletes a file the user chose: into the desktop's trash, or for good where
// no trash can be had (PIXMATE_TRASH=off, a trash that cannot be made).
// False when the file is still where it was.
bool move_to_trash(std::string_view dos_name);

// True when the name is an existing file (not a folder or device), on the
// disk or held in memory.
bool file_exists(std::string_view dos_name);
// True when the file exists on the disk and may be written (opened for writing).
bool file_takes_writes(std::string_view dos_name);

// The whole file, the copy held in memory first; nothing when it cannot be read.
std::optional<std::string> read_whole_file(std::string_view dos_name);
// Creates the file anew on the disk with these bytes, whole or not at all
// (saved_files.h): false, with the old file as it was, on any failure.
bool write_whole_file(std::string_view dos_name, std::string_view bytes);
// The same for a file the program keeps for itself (the listing, an index):
// where the disk refuses, the bytes are held in memory for the run. False
// only for a name that is no file.
bool write_scratch_file(std::string_view dos_name, std::string_view bytes);
// Removes the scratch files that killed runs left in the folder of this file
// (saved_files.h); how many went.
int remove_stale_scratch_files_beside(std::string_view dos_name);
// True when the file lives in memory for the run: its folder or the disk
// took no writes for it.
bool held_in_memory(std::string_view dos_name);
// From now on the file lives in memory for the run (empty until written);
// the disk's copy is left as it is.
void hold_in_memory(std::string_view dos_name);

}  // namespace frontend::toolkit
