/*
 * Sorts a name into a host path or a DOS name through resolve_file, then carries out the file
 * operation on the matching side: plain host calls for the one, machine::pc().dos for the other.
 * Copies held by memory_files are looked up by the resolved host path, for both kinds of name. A
 * held copy hides the disk's file from read_whole_file, so the functions that delete or
 * successfully rewrite a file here also drop its held copy where it would otherwise go stale.
 */
#include "frontend/toolkit/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <span>

#include "frontend/toolkit/memory_files.h"
#include "frontend/toolkit/saved_files.h"
#include "machine/machine.h"

namespace frontend::toolkit {

using machine::dos::DosError;

namespace {

// A file as the toolkit reaches it: by DOS name through the DOS layer, or,
// for the program's own files, by absolute host path.
struct ReachedFile {
    std::string host_path;
    // Speaks of the disk alone: a file that lives only in memory_files has false here, so callers
    // that accept held copies ask for those separately.
    bool exists = false;
    bool by_host_path = false;
};

bool is_host_path(std::string_view name) { return name.starts_with('/'); }

// stat follows symbolic links, so a link to a regular file counts as one; a failing stat gives
// false.
bool is_regular_host_file(const std::string& host_path) {
    struct stat info {};
    return ::stat(host_path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The name as a file: resolved, and no device or folder.
std::optional<ReachedFile> resolve_file(std::string_view name) {
    if (is_host_path(name)) {
        std::string path(name);
        struct stat info {};
        // A path that stat cannot find still resolves, with exists false, so that a file about to
        // be created has a host path.
        const bool present = ::stat(path.c_str(), &info) == 0;
        if (present && !S_ISREG(info.st_mode)) return std::nullopt;
        return ReachedFile{std::move(path), present, true};
    }
    DosError error{};
    auto resolved = machine::dos::resolve(machine::pc().dos.drives(), name, &error);
    if (!resolved || resolved->device != machine::dos::Device::none || resolved->is_directory) return std::nullopt;
    return ReachedFile{resolved->host_path, resolved->exists, false};
}

}  // namespace

std::optional<std::string> file_host_path(std::string_view name) {
    auto file = resolve_file(name);
    if (!file) return std::nullopt;
    return file->host_path;
}

void delete_file(std::string_view name) {
    auto file = resolve_file(name);
    // The held copy goes first; left behind, it would still be returned by read_whole_file after
    // the disk's file was deleted.
    if (file) memory_files::remove(file->host_path);
    if (file && file->by_host_path) {
        if (is_regular_host_file(file->host_path)) ::unlink(file->host_path.c_str());
        return;
    }
    DosError error{};
    machine::pc().dos.remove(name, &error);
}

bool move_to_trash(std::string_view dos_name) {
    machine::dos::DosFiles& dos = machine::pc().dos;
    DosError error{};
    // Only no_trash falls back to deleting for good. A trash that failed leaves the file alone and
    // reports false.
    switch (dos.move_to_trash(dos_name, &error)) {
        case machine::dos::TrashOutcome::trashed:
            return true;
        case machine::dos::TrashOutcome::no_trash:
            return dos.remove(dos_name, &error);
        case machine::dos::TrashOutcome::failed:
            break;
    }
    return false;
}

bool file_exists(std::string_view name) {
    auto file = resolve_file(name);
    return file && (file->exists || memory_files::holds(file->host_path));
}

bool file_takes_writes(std::string_view name) {
    auto file = resolve_file(name);
    if (!file || !file->exists || host_writes_refused(file->host_path)) return false;
    if (file->by_host_path) return host_file_takes_writes(file->host_path);
    machine::dos::DosFiles& dos = machine::pc().dos;
    DosError error{};
    constexpr uint8_t write_access = 1;
    // For a DOS name the answer comes from really opening the file for writing and closing it
    // again; handle 0 means the open was refused.
    uint16_t handle = dos.open(name, write_access, &error);
    if (handle == 0) return false;
    dos.close(handle, &error);
    return true;
}

std::optional<std::string> read_whole_file(std::string_view name) {
    auto file = resolve_file(name);
    if (!file) return std::nullopt;
    // Asked before exists is looked at, since a held file need not be on the disk.
    if (auto held = memory_files::read(file->host_path)) return held;
    if (!file->exists) return std::nullopt;
    if (file->by_host_path) return read_host_file(file->host_path);
    machine::dos::DosFiles& dos = machine::pc().dos;
    DosError error{};
    uint16_t handle = dos.open(name, 0, &error);
    if (handle == 0) return std::nullopt;
    std::string bytes;
    uint8_t chunk[4096];
    bool failed = false;
    for (;;) {
        // Cleared before each read, so that an error seen afterwards belongs to this chunk. A
        // count of 0 without an error is the end of the file; a short chunk just leads to another
        // read.
        error = DosError::none;
        std::size_t count = dos.read(handle, chunk, &error);
        if (error != DosError::none) failed = true;
        if (count == 0 || failed) break;
        bytes.append(reinterpret_cast<const char*>(chunk), count);
    }
    dos.close(handle, &error);
    // The flag keeps the outcome past close, which is handed the same error variable. Bytes read
    // before a failure are thrown away, so a caller does not get part of a file.
    if (failed) return std::nullopt;
    return bytes;
}

bool write_whole_file(std::string_view name, std::string_view bytes) {
    auto file = resolve_file(name);
    return file && save_whole_file(file->host_path, bytes);
}

bool write_scratch_file(std::string_view name, std::string_view bytes) {
    auto file = resolve_file(name);
    if (!file) return false;
    if (write_whole_file(name, bytes)) {
        memory_files::remove(file->host_path);  // the disk holds the current bytes
        return true;
    }
    // Reached when the disk refused the bytes; the held copy now answers reads, and the caller is
    // told true.
    memory_files::write(file->host_path, std::string(bytes));
    return true;
}

bool held_in_memory(std::string_view name) {
    auto file = resolve_file(name);
    return file && memory_files::holds(file->host_path);
}

int remove_stale_scratch_files_beside(std::string_view name) {
    auto file = resolve_file(name);
    if (!file) return 0;
    return remove_stale_scratch_files(std::filesystem::path(file->host_path).parent_path().string());
}

void hold_in_memory(std::string_view name) {
    if (auto file = resolve_file(name)) memory_files::write(file->host_path, {});
}

}  // namespace frontend::toolkit
