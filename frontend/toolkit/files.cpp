#include "frontend/toolkit/files.h"

#include <filesystem>
#include <span>

#include "frontend/toolkit/memory_files.h"
#include "frontend/toolkit/saved_files.h"
#include "machine/machine.h"

namespace frontend::toolkit {

using machine::dos::DosError;

namespace {

// The name as a file: resolved, and no device or folder.
std::optional<machine::dos::Resolved> resolve_file(std::string_view dos_name) {
    DosError error{};
    auto resolved = machine::dos::resolve(machine::pc().dos.drives(), dos_name, &error);
    if (!resolved || resolved->device != machine::dos::Device::none || resolved->is_directory) return std::nullopt;
    return resolved;
}

}  // namespace

void delete_file(std::string_view dos_name) {
    if (auto file = resolve_file(dos_name)) memory_files::remove(file->host_path);
    DosError error{};
    machine::pc().dos.remove(dos_name, &error);
}

bool move_to_trash(std::string_view dos_name) {
    machine::dos::DosFiles& dos = machine::pc().dos;
    DosError error{};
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

bool file_exists(std::string_view dos_name) {
    auto file = resolve_file(dos_name);
    return file && (file->exists || memory_files::holds(file->host_path));
}

bool file_takes_writes(std::string_view dos_name) {
    auto file = resolve_file(dos_name);
    if (!file || !file->exists || host_writes_refused(file->host_path)) return false;
    machine::dos::DosFiles& dos = machine::pc().dos;
    DosError error{};
    constexpr uint8_t write_access = 1;
    uint16_t handle = dos.open(dos_name, write_access, &error);
    if (handle == 0) return false;
    dos.close(handle, &error);
    return true;
}

std::optional<std::string> read_whole_file(std::string_view dos_name) {
    auto file = resolve_file(dos_name);
    if (!file) return std::nullopt;
    if (auto held = memory_files::read(file->host_path)) return held;
    if (!file->exists) return std::nullopt;
    machine::dos::DosFiles& dos = machine::pc().dos;
    DosError error{};
    uint16_t handle = dos.open(dos_name, 0, &error);
    if (handle == 0) return std::nullopt;
    std::string bytes;
    uint8_t chunk[4096];
    bool failed = false;
    for (;;) {
        error = DosError::none;
        std::size_t count = dos.read(handle, chunk, &error);
        if (error != DosError::none) failed = true;
        if (count == 0 || failed) break;
        bytes.append(reinterpret_cast<const char*>(chunk), count);
    }
    dos.close(handle, &error);
    if (failed) return std::nullopt;
    return bytes;
}

bool write_whole_file(std::string_view dos_name, std::string_view bytes) {
    auto file = resolve_file(dos_name);
    return file && save_whole_file(file->host_path, bytes);
}

bool write_scratch_file(std::string_view dos_name, std::string_view bytes) {
    auto file = resolve_file(dos_name);
    if (!file) return false;
    if (write_whole_file(dos_name, bytes)) {
        memory_files::remove(file->host_path);  // the disk holds the current bytes
        return true;
    }
    memory_files::write(file->host_path, std::string(bytes));
    return true;
}

bool held_in_memory(std::string_view dos_name) {
    auto file = resolve_file(dos_name);
    return file && memory_files::holds(file->host_path);
}

int remove_stale_scratch_files_beside(std::string_view dos_name) {
    auto file = resolve_file(dos_name);
    if (!file) return 0;
    return remove_stale_scratch_files(std::filesystem::path(file->host_path).parent_path().string());
}

void hold_in_memory(std::string_view dos_name) {
    if (auto file = resolve_file(dos_name)) memory_files::write(file->host_path, {});
}

}  // namespace frontend::toolkit
