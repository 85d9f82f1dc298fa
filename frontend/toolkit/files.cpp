#include "frontend/toolkit/files.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "machine/machine.h"

namespace frontend::toolkit {

using machine::dos::DosError;

void delete_file(std::string_view dos_name) {
    DosError error{};
    machine::pc().dos.remove(dos_name, &error);
}

bool file_exists(std::string_view dos_name) {
    DosError error{};
    auto resolved = machine::dos::resolve(machine::pc().dos.drives(), dos_name, &error);
    return resolved && resolved->device == machine::dos::Device::none && resolved->exists && !resolved->is_directory;
}

bool same_file(std::string_view dos_name, std::string_view other_dos_name) {
    const machine::dos::DriveMap& drives = machine::pc().dos.drives();
    DosError error{};
    auto one = machine::dos::resolve(drives, dos_name, &error);
    auto other = machine::dos::resolve(drives, other_dos_name, &error);
    if (!one || !other || one->device != machine::dos::Device::none || other->device != machine::dos::Device::none)
        return false;
    std::error_code failed;
    if (one->exists && other->exists) return std::filesystem::equivalent(one->host_path, other->host_path, failed);
    return std::filesystem::weakly_canonical(one->host_path, failed) ==
           std::filesystem::weakly_canonical(other->host_path, failed);
}

std::optional<std::string> read_whole_file(std::string_view dos_name) {
    if (!file_exists(dos_name)) return std::nullopt;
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
    machine::dos::DosFiles& dos = machine::pc().dos;
    DosError error{};
    uint16_t handle = dos.create(dos_name, 0, &error);
    if (handle == 0) return false;
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    error = DosError::none;
    bool written = dos.write(handle, data, &error) == bytes.size() && error == DosError::none;
    bool closed = dos.close(handle, &error);
    return written && closed;
}

}  // namespace frontend::toolkit
