#include "machine/dos/trash.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "machine/dos/beneath.h"
#include "machine/dos/host_io.h"
#include "machine/dos/unique_fd.h"

namespace machine::dos {

namespace {

constexpr mode_t private_folder = 0700;
constexpr mode_t private_file = 0600;
constexpr std::string_view info_suffix = ".trashinfo";
// A trash that has this many files of one name takes no more of them.
constexpr int max_numbered_names = 10000;
// Longer than this, what follows the last dot is no extension to keep.
constexpr std::size_t max_kept_extension = 32;

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::string> absolute_setting(
    const std::function<std::optional<std::string>(const char*)>& lookup, const char* name) {
    std::optional<std::string> value = lookup(name);
    // As for every XDG folder, a relative or empty path counts as unset.
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return without_trailing_slashes(*value);
}

std::string parent_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

// The trash's files/ and info/ folders, opened as the move goes on.
struct TrashPlace {
    UniqueFd files;
    UniqueFd info;
    std::string files_path;
    std::string topdir;  // empty for the home trash, whose info files hold absolute paths
};

TrashResult outcome(TrashOutcome what, int host_errno) { return TrashResult{what, host_errno, {}}; }

// The device the path is on, or would be on once made: that of its nearest
// existing folder.
dev_t device_where(std::string path) {
    struct stat info {};
    while (::stat(path.c_str(), &info) != 0 && path != "/") path = parent_of(path);
    return info.st_dev;
}

// The mount point above `folder` (on `device`): the highest folder on the way
// up that is still on that device.
std::string topdir_of(std::string folder, dev_t device) {
    while (folder != "/") {
        std::string up = parent_of(folder);
        struct stat info {};
        if (::stat(up.c_str(), &info) != 0 || info.st_dev != device) break;
        folder = std::move(up);
    }
    return folder;
}

// The folder `name` in `parent`, made private if missing; never a link.
UniqueFd private_folder_in(int parent, const char* name) {
    if (::mkdirat(parent, name, private_folder) != 0 && errno != EEXIST) return UniqueFd();
    return UniqueFd(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<TrashPlace> trash_folders(int trash, const std::string& trash_path, std::string topdir) {
    TrashPlace place;
    place.files = private_folder_in(trash, "files");
    if (!place.files.valid()) return std::nullopt;
    place.info = private_folder_in(trash, "info");
    if (!place.info.valid()) return std::nullopt;
    place.files_path = trash_path + "/files";
    place.topdir = std::move(topdir);
    return place;
}

// mkdir -p below `base`, which must exist (no home is made up); the folders
// made private.
UniqueFd made_folder(const std::string& base, const std::string& path) {
    struct stat info {};
    if (::stat(base.c_str(), &info) != 0) return UniqueFd();
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return UniqueFd();
    }
    for (std::size_t slash = path.find('/', base.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), private_folder);
    if (::mkdir(path.c_str(), private_folder) != 0 && errno != EEXIST) return UniqueFd();
    return UniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<TrashPlace> home_trash(const TrashSettings& settings) {
    UniqueFd trash = made_folder(settings.home_base, settings.home_trash);
    if (!trash.valid()) return std::nullopt;
    return trash_folders(trash.get(), settings.home_trash, {});
}

// A user's own trash in `parent`: a folder of theirs, not a link.
std::optional<TrashPlace> user_trash(int parent, const std::string& name, const std::string& path,
                                     const std::string& topdir, uid_t uid) {
    UniqueFd trash = private_folder_in(parent, name.c_str());
    struct stat info {};
    if (!trash.valid() || ::fstat(trash.get(), &info) != 0) return std::nullopt;
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid) {
        errno = EPERM;
        return std::nullopt;
    }
    return trash_folders(trash.get(), path, topdir);
}

std::optional<TrashPlace> topdir_trash(const std::string& topdir, uid_t uid) {
    UniqueFd top(::open(topdir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) return std::nullopt;
    const std::string user = std::to_string(uid);
    // $topdir/.Trash/$uid, where the administrator made .Trash: a real
    // folder with the sticky bit.
    struct stat shared {};
    if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        UniqueFd shared_fd(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (shared_fd.valid())
            if (auto place = user_trash(shared_fd.get(), user, joined(topdir, ".Trash/" + user), topdir, uid))
                return place;
    }
    const std::string own = ".Trash-" + user;
    return user_trash(top.get(), own, joined(topdir, own), topdir, uid);
}

// The path as a URL path: every byte but the unreserved ones and "/" as %XX.
std::string escaped_path(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                                byte == '~' || byte == '/';
        if (unreserved) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0x0F];
        }
    }
    return escaped;
}

std::string info_text(std::string_view path, std::time_t deleted) {
    std::tm local {};
    ::localtime_r(&deleted, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + escaped_path(path) + "\nDeletionDate=" + date + "\n";
}

// "photo.gif", "photo.2.gif", "photo.3.gif", ... ("notes", "notes.2"), short
// enough that its info file's name is a host name.
std::string numbered_name(std::string_view name, int number) {
    std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string_view::npos || name.size() - dot > max_kept_extension) dot = name.size();
    std::string stem(name.substr(0, dot));
    const std::string tail = (number > 1 ? "." + std::to_string(number) : std::string()) + std::string(name.substr(dot));
    while (!stem.empty() && stem.size() + tail.size() + info_suffix.size() > NAME_MAX) {
        stem.pop_back();
        // Cut before a whole UTF-8 character.
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
        if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80) != 0) stem.pop_back();
    }
    return stem + tail;
}

bool written_whole(UniqueFd file, const std::string& text) {
    errno = EIO;  // a write that takes nothing sets no errno of its own
    if (write_all(file.get(), text, nullptr) != text.size()) return false;
    return ::close(file.release()) == 0;
}

// Creates the info file, never over another; one that cannot be written whole
// is taken back. False with errno set (EEXIST: the name is taken).
bool write_info(int info_folder, const std::string& info_name, const std::string& text) {
    UniqueFd info(::openat(info_folder, info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           private_file));
    if (!info.valid()) return false;
    if (written_whole(std::move(info), text)) return true;
    const int why = errno;
    ::unlinkat(info_folder, info_name.c_str(), 0);
    errno = why;
    return false;
}

// rename(2) that never replaces a file already in the trash.
int rename_no_replace(int from_folder, const std::string& from, int to_folder, const std::string& to) {
    if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    // A file system without the flag: look first.
    struct stat taken {};
    if (::fstatat(to_folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from_folder, from.c_str(), to_folder, to.c_str());
}

// The info file first, made with O_EXCL so that it claims the name, then the
// rename; a rename that fails takes its info file back.
TrashResult move_into(const TrashPlace& place, int folder, const std::string& name, const std::string& recorded) {
    const std::string text = info_text(recorded, std::time(nullptr));
    for (int number = 1; number <= max_numbered_names; ++number) {
        const std::string candidate = numbered_name(name, number);
        const std::string info_name = candidate + std::string(info_suffix);
        if (!write_info(place.info.get(), info_name, text)) {
            const int why = errno;
            if (why == EEXIST) continue;
            return outcome(TrashOutcome::no_trash, why);
        }
        if (rename_no_replace(folder, name, place.files.get(), candidate) == 0)
            return TrashResult{TrashOutcome::trashed, 0, place.files_path + "/" + candidate};
        const int why = errno;
        ::unlinkat(place.info.get(), info_name.c_str(), 0);
        if (why == EEXIST) continue;
        // Another mount of the same file system is no trash for it.
        return outcome(why == EXDEV ? TrashOutcome::no_trash : TrashOutcome::failed, why);
    }
    return outcome(TrashOutcome::no_trash, EEXIST);
}

// The host path of the folder the descriptor holds, as the kernel knows it.
std::string folder_path(int folder, const std::string& root, std::string_view relative) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof target && target[0] == '/')
        return std::string(target, static_cast<std::size_t>(length));
    std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? root : joined(root, relative.substr(0, slash));
}

}  // namespace

TrashSettings TrashSettings::from_settings(const std::function<std::optional<std::string>(const char*)>& lookup) {
    TrashSettings settings;
    settings.uid = ::getuid();
    if (auto data = absolute_setting(lookup, "XDG_DATA_HOME")) {
        settings.home_trash = joined(*data, "Trash");
        settings.home_base = parent_of(*data);
    } else if (auto home = absolute_setting(lookup, "HOME")) {
        settings.home_trash = joined(*home, ".local/share/Trash");
        settings.home_base = *home;
    }
    const std::optional<std::string> wanted = lookup("PIXMATE_TRASH");
    settings.enabled = !settings.home_trash.empty() && !(wanted && *wanted == "off");
    return settings;
}

TrashResult trash_beneath(const TrashSettings& settings, const std::string& root, std::string_view relative) {
    if (!settings.enabled) return outcome(TrashOutcome::no_trash, 0);
    std::string name;
    UniqueFd folder = open_parent_beneath(root, relative, &name);
    if (!folder.valid()) return outcome(TrashOutcome::failed, errno);
    struct stat file {};
    if (::fstatat(folder.get(), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return outcome(TrashOutcome::failed, errno);
    if (S_ISDIR(file.st_mode)) return outcome(TrashOutcome::failed, EISDIR);

    const std::string folder_on_host = folder_path(folder.get(), root, relative);
    const std::string original = joined(folder_on_host, name);
    // The home trash takes the files of its own file system, and only those.
    std::optional<TrashPlace> place;
    std::string recorded = original;
    if (device_where(settings.home_trash) == file.st_dev) {
        place = home_trash(settings);
    } else {
        const std::string topdir = topdir_of(folder_on_host, file.st_dev);
        place = topdir_trash(topdir, settings.uid);
        recorded = topdir == "/" ? original.substr(1) : original.substr(topdir.size() + 1);
    }
    if (!place) return outcome(TrashOutcome::no_trash, errno);
    return move_into(*place, folder.get(), name, recorded);
}

}  // namespace machine::dos
