#pragma once
// The program's own files (its tables, the listing, the index files, a
// table's backup) are saved whole: written to a scratch file in the same
// folder, flushed to the disk, and renamed over the old file only when every
// byte is there. A full disk or a file size limit leaves the old file as it
// was and no scratch file behind.
//
// A scratch file is named ".pixmate_<process>_<n>.new" (hidden, so that no
// listing shows it); one that a killed run left is removed at the next start.
#include <optional>
#include <string>
#include <string_view>

namespace frontend::toolkit {

// Replaces (or creates) the host file with these bytes; false, with the old
// file untouched, when any write, the flush, the close or the rename fails,
// or when the file or its folder takes no writes. A file that is there keeps
// its permissions.
bool save_whole_file(const std::string& host_path, std::string_view bytes);

// The whole host file; nothing when it cannot be read.
std::optional<std::string> read_host_file(const std::string& host_path);

// True when the host file is there and this process may write it.
bool host_file_takes_writes(const std::string& host_path);

// Whether a file name is one of the program's scratch names: its own
// (".pixmate_<process>_<n>.new") or the "pxtable_<process>_<n>.dbf" of
// earlier versions. The process number is given back.
std::optional<long> scratch_file_process(std::string_view file_name);

// True while the process of that number runs (a scratch file's or a run
// folder's owner).
bool process_runs(long process);

// Removes from the host folder the scratch files whose process no longer
// runs (a run that was killed while saving); returns how many went.
int remove_stale_scratch_files(const std::string& host_folder);

}  // namespace frontend::toolkit
