#pragma once
// Files by DOS name, through the DOS layer.
#include <optional>
#include <string>
#include <string_view>

namespace frontend::toolkit {

// Deletes a file; a missing file or a failure is not reported.
void delete_file(std::string_view dos_name);

// True when the name is an existing file (not a folder or device).
bool file_exists(std::string_view dos_name);

// True when both names are the same file on the host (whatever their case,
// alias or drive), existing or to be created.
bool same_file(std::string_view dos_name, std::string_view other_dos_name);

// The whole file; nothing when it cannot be read.
std::optional<std::string> read_whole_file(std::string_view dos_name);
// Creates the file anew with these bytes; false on any failure.
bool write_whole_file(std::string_view dos_name, std::string_view bytes);

}  // namespace frontend::toolkit
