/*
 * Opens, examines and removes host files named by a path relative to a root folder. The other
 * entry points end in open_beneath, which first opens the root as a descriptor and resolves the
 * path from there, by openat2 or by a walk over its components. The walk also takes over when
 * openat2 is refused. Failures travel as an invalid descriptor, an empty optional or false, with
 * the cause in errno.
 */
#include "machine/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

namespace machine::dos {

namespace {

// As many links as the kernel follows in one lookup.
constexpr int max_links_followed = 40;
// A lookup racing a rename in the folder is refused with EAGAIN; it is tried again.
constexpr int lookup_attempts = 8;

// Empty parts and "." drop out but ".." stays for the walk to judge: "a//./b/../c/" gives a, b,
// .., c. A leading "/" vanishes too, so a link's target has to be tested for one before it is
// split.
std::deque<std::string> components_of(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        std::size_t end = path.find('/');
        std::string_view part = path.substr(0, end);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
    }
    return parts;
}

// Gives the walk's own refusals the form of a failed system call, so callers treat both alike.
UniqueFd failed(int host_errno) {
    errno = host_errno;
    return UniqueFd();
}

// readlinkat cuts a long target without an error and adds no terminator, so a result that fills
// the whole buffer counts as too long.
std::optional<std::string> read_link(int folder, const std::string& name) {
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) >= target.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The walk for kernels without openat2: the folders passed are kept open, so
// ".." goes back to the folder a link led into, never above `root`.
UniqueFd open_by_components(int root, std::string_view relative, int flags, mode_t mode) {
    // A stack of the folders entered, innermost last. The root is not on it: an empty stack means
    // the walk stands at the root.
    std::vector<UniqueFd> folders;
    auto current = [&] { return folders.empty() ? root : folders.back().get(); };
    std::deque<std::string> pending = components_of(relative);
    int links = 0;
    if (pending.empty()) return UniqueFd(::openat(root, ".", flags, mode));

    while (!pending.empty()) {
        std::string name = std::move(pending.front());
        pending.pop_front();
        bool is_last = pending.empty();
        if (name == "..") {
            // A ".." at the root would leave it; EXDEV is also what openat2 answers under
            // RESOLVE_BENEATH.
            if (folders.empty()) return failed(EXDEV);
            folders.pop_back();
            if (is_last) return UniqueFd(::openat(current(), ".", flags, mode));
            continue;
        }
        struct stat info {};
        // A failed fstatat is no error here: the name goes on to the openat below, which reports
        // the cause or, with O_CREAT, makes the file.
        if (::fstatat(current(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            // Counted over the whole walk, so a link that leads to itself ends at the 41st step.
            if (++links > max_links_followed) return failed(ELOOP);
            std::optional<std::string> target = read_link(current(), name);
            if (!target) return UniqueFd();
            if (target->empty() || target->front() == '/') return failed(EXDEV);
            std::deque<std::string> parts = components_of(*target);
            if (parts.empty() && is_last) return UniqueFd(::openat(current(), ".", flags, mode));
            // The target takes the link's place before what remains. For "a/pic/y" with pic ->
            // "../art", pending becomes .., art, y while a is still the current folder, so the
            // ".." leads to the root.
            pending.insert(pending.begin(), parts.begin(), parts.end());
            continue;
        }
        // O_NOFOLLOW covers the gap since fstatat: a name replaced by a link meanwhile is not
        // followed.
        if (is_last) return UniqueFd(::openat(current(), name.c_str(), flags | O_NOFOLLOW, mode));
        UniqueFd folder(::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) return folder;
        folders.push_back(std::move(folder));
    }
    return UniqueFd(::openat(current(), ".", flags, mode));
}

UniqueFd open_by_kernel(int root, std::string_view relative, int flags, mode_t mode) {
    // openat2 fails on an empty path, so the root is named as ".".
    std::string path = relative.empty() ? std::string(".") : std::string(relative);
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    // openat2 rejects a nonzero mode without O_CREAT, where openat would ignore it.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < lookup_attempts; ++attempt) {
        long fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
        if (fd >= 0) return UniqueFd(static_cast<int>(fd));
        // Other errors end the loop at once. After the last attempt errno still holds EAGAIN or
        // EINTR for the caller.
        if (errno != EAGAIN && errno != EINTR) break;
    }
    // No openat2 in this kernel, or a sandbox that forbids it: the walk gives
    // the same answer (a real EPERM comes back from it again).
    if (errno == ENOSYS || errno == EPERM) return open_by_components(root, relative, flags, mode);
    return UniqueFd();
}

}  // namespace

UniqueFd open_beneath(const std::string& root, std::string_view relative, int flags, mode_t mode, BeneathWalk walk) {
    // Links in `root` itself are followed as usual; confinement begins below it.
    UniqueFd root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root_fd.valid()) return root_fd;
    flags |= O_CLOEXEC;
    if (walk == BeneathWalk::kernel) return open_by_kernel(root_fd.get(), relative, flags, mode);
    return open_by_components(root_fd.get(), relative, flags, mode);
}

std::optional<struct stat> stat_beneath(const std::string& root, std::string_view relative, BeneathWalk walk) {
    // O_PATH needs no read permission on the file and does not wait on a pipe or device.
    UniqueFd fd = open_beneath(root, relative, O_PATH, 0, walk);
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) return std::nullopt;
    return info;
}

UniqueFd open_parent_beneath(const std::string& root, std::string_view relative, std::string* name,
                             BeneathWalk walk) {
    // "art/x.pcx" splits into "art" and "x.pcx"; a bare "x.pcx" leaves the folder empty, which
    // opens the root.
    std::size_t slash = relative.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash);
    *name = std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    if (name->empty() || *name == "." || *name == "..") return failed(EINVAL);
    return open_beneath(root, folder, O_PATH | O_DIRECTORY, 0, walk);
}

bool unlink_beneath(const std::string& root, std::string_view relative, BeneathWalk walk) {
    std::string name;
    UniqueFd parent = open_parent_beneath(root, relative, &name, walk);
    // With flags 0 unlinkat removes no folders.
    return parent.valid() && ::unlinkat(parent.get(), name.c_str(), 0) == 0;
}

}  // namespace machine::dos
