#pragma once
// The program's own files (tables, the listing, index files) where their
// folder takes no writes: held in memory for the run, by host path, so that
// the browser still works in a read-only folder. Nothing here reaches the disk.
#include <functional>
#include <optional>
#include <string>

#include <shapefil.h>

namespace frontend::toolkit {

namespace memory_files {

bool holds(const std::string& host_path);
std::optional<std::string> read(const std::string& host_path);
void write(const std::string& host_path, std::string bytes);
void remove(const std::string& host_path);
// Moves a held file to another name; false when `from` is not held.
bool rename(const std::string& from, const std::string& to);
// Forgets every held file (a new run).
void clear();
// Shapelib's file calls on the held files: a name opened for writing is held
// from then on.
SAHooks* dbf_hooks();

}  // namespace memory_files

// A test's stand-in for a read-only file or folder: writing the host paths
// `refused` names fails as the host would refuse it. Empty: nothing refused.
void refuse_host_writes(std::function<bool(const std::string& host_path)> refused);
bool host_writes_refused(const std::string& host_path);

}  // namespace frontend::toolkit
