#pragma once
// Host files reached only beneath a drive's folder. A symlink is followed while
// its target stays inside the folder; one that leads out (by "..", or by an
// absolute target) fails with EXDEV, whatever the kernel offers.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/dos/unique_fd.h"

namespace machine::dos {

enum class BeneathWalk : uint8_t {
    kernel,         // openat2 with RESOLVE_BENEATH; by components where the kernel
                    // has no openat2 (or a sandbox forbids it)
    by_components,  // one component at a time with O_NOFOLLOW, links read and followed here
};

// Opens `relative` (host names separated by "/"; empty for the folder itself)
// beneath the folder `root` with open(2) `flags` (O_CLOEXEC is added) and
// `mode` for O_CREAT. On failure the descriptor is not valid and errno says why.
UniqueFd open_beneath(const std::string& root, std::string_view relative, int flags, mode_t mode = 0,
                      BeneathWalk walk = BeneathWalk::kernel);

// What `relative` beneath `root` is, links followed inside; nothing (errno
// set) when it is missing, leads out or cannot be reached.
std::optional<struct stat> stat_beneath(const std::string& root, std::string_view relative,
                                        BeneathWalk walk = BeneathWalk::kernel);

// Opens the folder that holds the last component of `relative` beneath
// `root` (O_PATH, links followed inside) and names that component in `name`;
// EINVAL for a last component of "", "." or "..".
UniqueFd open_parent_beneath(const std::string& root, std::string_view relative, std::string* name,
                             BeneathWalk walk = BeneathWalk::kernel);

// Removes the name `relative` beneath `root` (a link itself, never its
// target); false with errno set on failure.
bool unlink_beneath(const std::string& root, std::string_view relative, BeneathWalk walk = BeneathWalk::kernel);

}  // namespace machine::dos
