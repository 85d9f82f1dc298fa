#pragma once
// The program's own files (tables, the listing, index files) where the disk
// takes no writes for them (a read-only folder, a full disk, a file size
// limit): held in memory for the run, by host path, so that the browser still
// works. Nothing here reaches the disk.
#include <functional>
#include <optional>
#include <string>

namespace frontend::toolkit {

namespace memory_files {

bool holds(const std::string& host_path);
std::optional<std::string> read(const std::string& host_path);
void write(const std::string& host_path, std::string bytes);
void remove(const std::string& host_path);
// Forgets every held file (a new run).
void clear();

}  // namespace memory_files

// A test's stand-in for a read-only file or folder: writing the host paths
// `refused` names fails as the host would refuse it. Empty: nothing refused.
void refuse_host_writes(std::function<bool(const std::string& host_path)> refused);
bool host_writes_refused(const std::string& host_path);

}  // namespace frontend::toolkit
