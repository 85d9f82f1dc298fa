/*
 * Replaces files by writing a scratch file beside them and renaming it over the old one, and
 * clears scratch files whose owner has died. save_whole_file() runs the steps in a fixed order,
 * and ScratchFile's destructor undoes whatever was begun when one of them fails. The process
 * number inside each scratch name links the two halves: it keeps running processes apart and later
 * tells whether the owner still lives.
 */
#include "frontend/toolkit/saved_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "frontend/toolkit/memory_files.h"

namespace frontend::toolkit {
namespace {

namespace fs = std::filesystem;

// Names of scratch files: prefix, process number, "_", a count, suffix.
struct ScratchPattern {
    std::string_view prefix;
    std::string_view suffix;
};
constexpr ScratchPattern own_scratch{".pixmate_", ".new"};
constexpr std::array<ScratchPattern, 2> scratch_patterns{{
    own_scratch,
    {"pxtable_", ".dbf"},  // left by earlier versions, which made new tables under this name
}};

// How many names a save tries when one is taken already.
constexpr int scratch_attempts = 16;

constexpr mode_t new_file_mode = 0666;  // less the umask, as any new file

// An open scratch file that goes again unless it was renamed into place.
class ScratchFile {
public:
    // Tries new names until one can be created. The counter is shared by all saves of the process,
    // so each attempt has a new number; a name already taken leads to the next one, while another
    // error ends the tries with the file not open.
    explicit ScratchFile(const fs::path& folder) {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < scratch_attempts && fd_ < 0; ++attempt) {
            std::string name = std::string(own_scratch.prefix) + std::to_string(::getpid()) + "_" +
                               std::to_string(++counter) + std::string(own_scratch.suffix);
            path_ = (folder / name).string();
            if (host_writes_refused(path_)) return;
            // O_EXCL makes the open fail when the name exists, even as a link, so no other file is
            // ever written through it.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
            if (fd_ < 0 && errno != EEXIST) return;
        }
    }
    // Three states matter here: still open means close and remove, closed but not renamed means
    // remove, and renamed or never opened means there is nothing to do.
    ~ScratchFile() {
        if (fd_ >= 0) ::close(fd_);
        if (fd_ >= 0 || closed_) ::unlink(path_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool is_open() const { return fd_ >= 0; }

    bool write_all(std::string_view bytes) {
        while (!bytes.empty()) {
            // write() may take fewer bytes than offered, for instance when the disk is nearly
            // full, so the loop goes on with the rest until an error shows.
            ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }
    // The old file's permissions, when there is one to replace.
    bool copy_mode_of(const std::string& host_path) {
        // No old file means the new one keeps the mode it was created with. Otherwise the mode
        // bits must be copied before the rename, since the scratch file takes the old one's place
        // with its own permissions.
        struct stat old {};
        if (::stat(host_path.c_str(), &old) != 0) return true;
        return ::fchmod(fd_, old.st_mode & 07777) == 0;
    }
    // Flushed to the disk and closed: every byte is there, or false.
    bool finish() {
        // Both calls run even when the first fails, so that the descriptor is released. The file
        // counts as closed in either case, which leaves its removal to the destructor.
        bool synced = ::fdatasync(fd_) == 0;
        bool closed = ::close(fd_) == 0;
        fd_ = -1;
        closed_ = true;
        return synced && closed;
    }
    bool rename_to(const std::string& host_path) {
        // Refuses a file that finish() has not closed. The rename swaps the files in one step, so
        // a reader finds either the old contents or the new.
        if (!closed_ || std::rename(path_.c_str(), host_path.c_str()) != 0) return false;
        closed_ = false;  // renamed: nothing left to remove
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool closed_ = false;  // closed and still under its scratch name
};

bool only_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool process_runs(long process) {
    // kill() reads zero and negative numbers as process groups, and a number beyond pid_t would
    // change in the cast, so both are turned away first.
    if (process <= 0 || process > std::numeric_limits<pid_t>::max()) return false;
    // Signal 0 delivers nothing and just tests for the process. EPERM means that it exists but
    // belongs to another user.
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

bool save_whole_file(const std::string& host_path, std::string_view bytes) {
    if (host_writes_refused(host_path)) return false;
    std::error_code error;
    // A rename needs write permission on the folder, not on the file it replaces; without this
    // check a read-only file would be replaced.
    if (fs::exists(host_path, error) && !host_file_takes_writes(host_path)) return false;
    // The scratch file goes into the target's own folder because a rename can't cross file
    // systems.
    ScratchFile scratch(fs::path(host_path).parent_path());
    return scratch.is_open() && scratch.write_all(bytes) && scratch.copy_mode_of(host_path) && scratch.finish() &&
           scratch.rename_to(host_path);
}

std::optional<std::string> read_host_file(const std::string& host_path) {
    int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    std::array<char, 65536> chunk;
    bool failed = false;
    for (;;) {
        ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) failed = true;
        if (count <= 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
    ::close(fd);
    // What was read before an error is dropped, so a caller never takes part of a file for the
    // whole.
    if (failed) return std::nullopt;
    return bytes;
}

bool host_file_takes_writes(const std::string& host_path) {
    // AT_EACCESS asks with the effective user and group, as open() does; plain access() would ask
    // with the real ones.
    return !host_writes_refused(host_path) && ::faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::optional<long> scratch_file_process(std::string_view file_name) {
    for (const ScratchPattern& pattern : scratch_patterns) {
        if (!file_name.starts_with(pattern.prefix) || !file_name.ends_with(pattern.suffix)) continue;
        // ".pixmate_123_4.new" leaves "123_4" here, which splits at index 3 into process 123 and
        // count 4. Prefix and suffix can't overlap, as one ends in "_" and the other starts with
        // ".".
        std::string_view middle = file_name.substr(pattern.prefix.size());
        middle.remove_suffix(pattern.suffix.size());
        const std::size_t split = middle.find('_');
        if (split == std::string_view::npos || split == 0 || split + 1 == middle.size()) continue;
        std::string_view process_digits = middle.substr(0, split);
        std::string_view count_digits = middle.substr(split + 1);
        if (!only_digits(process_digits) || !only_digits(count_digits)) continue;
        long process = 0;
        auto [end, failed] = std::from_chars(process_digits.data(), process_digits.data() + split, process);
        if (failed != std::errc()) continue;
        return process;
    }
    return std::nullopt;
}

int remove_stale_scratch_files(const std::string& host_folder) {
    std::error_code error;
    int removed = 0;
    for (fs::directory_iterator entry(host_folder, error), end; !error && entry != end; entry.increment(error)) {
        std::optional<long> process = scratch_file_process(entry->path().filename().string());
        // This process runs too, so its own scratch files are passed over.
        if (!process || process_runs(*process)) continue;
        std::error_code kind_error;
        // is_regular_file follows links, so links need a test of their own.
        if (!entry->is_regular_file(kind_error) || entry->is_symlink(kind_error)) continue;
        if (fs::remove(entry->path(), kind_error)) ++removed;
    }
    return removed;
}

}  // namespace frontend::toolkit
