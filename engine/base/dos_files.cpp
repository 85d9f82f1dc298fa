/*
 * Wraps the machine's DOS file calls for the engine and shifts positions by the file window, so
 * that a reader can treat a stretch of a larger file as a file of its own. Handle 0 means no file:
 * the opens return it on failure, and closing it does nothing. Reads and writes work at the
 * handle's current position, so the window acts through the seek made at opening and through later
 * seeks and tells. It is shared engine state, so it has to be set before open_read for the first
 * read to start inside it.
 */
#include "engine/base/dos_files.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/base/file_window.h"
#include "machine/dos/own_files.h"
#include "machine/machine.h"

namespace engine {
namespace {

using machine::dos::DosError;
namespace device_info = machine::dos::device_info;

machine::dos::DosFiles& dos() { return machine::pc().dos; }

// Devices pass bytes through untouched (no translation, no stop at Ctrl-Z).
void make_raw_if_device(uint16_t handle) {
    uint16_t info = 0;
    DosError error{};
    // The word just read is written back with one bit added, which keeps the device's other
    // settings.
    if (dos().get_device_info(handle, &info, &error) && (info & device_info::is_device))
        dos().set_device_info(handle, info | device_info::raw, &error);
}

bool fits_int32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

uint16_t open_read(std::string_view name) {
    DosError error{};
    uint16_t handle = dos().open(name, 0x40, &error);
    if (handle == 0) return 0;
    make_raw_if_device(handle);
    const FileWindow& w = file_window();
    if (w.on) {
        uint32_t position = 0;
        // Without this seek the first read would come from the file's start; when it fails the
        // handle is closed here, since the caller gets only 0.
        if (!dos().seek(handle, w.start, SeekOrigin::from_start, &position, &error)) {
            dos().close(handle, &error);
            return 0;
        }
    }
    return handle;
}

uint16_t create_output(std::string_view name) {
    DosError error{};
    const std::vector<machine::dos::FileIdentity> own = machine::dos::own_file_identities(dos().own_file_places(), dos().drives());
    uint16_t handle = dos().create_output(name, own, &error);
    if (handle == 0) return 0;
    make_raw_if_device(handle);
    return handle;
}

std::size_t file_read(void* buffer, std::size_t size, std::size_t count, uint16_t handle) {
    // A product that wrapped would describe a span shorter than the caller's count, so such a
    // request moves nothing.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return 0;
    DosError error{};
    return dos().read(handle, std::span<uint8_t>(static_cast<uint8_t*>(buffer), size * count), &error);
}

std::size_t file_write(const void* buffer, std::size_t size, std::size_t count, uint16_t handle) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return 0;
    DosError error{};
    return dos().write(handle, std::span<const uint8_t>(static_cast<const uint8_t*>(buffer), size * count), &error);
}

bool file_seek(uint16_t handle, int32_t offset, SeekOrigin origin) {
    const FileWindow& w = file_window();
    int64_t target = offset;
    if (w.on && origin == SeekOrigin::from_start) {
        target = int64_t(w.start) + offset;
    } else if (w.on && origin == SeekOrigin::from_end && w.length != -1) {
        // A window of 200 bytes at 1000 puts offset -10 from the end at 1190 from the file's
        // start. With length -1 both ends coincide and DOS seeks from the real end.
        target = int64_t(w.start) + w.length + offset;
        origin = SeekOrigin::from_start;
    }
    // The sum is made in 64 bits and checked before it is narrowed, so an overflow fails instead
    // of seeking elsewhere.
    if (!fits_int32(target)) return false;
    uint32_t position = 0;
    DosError error{};
    return dos().seek(handle, static_cast<int32_t>(target), origin, &position, &error);
}

int32_t file_tell(uint16_t handle) {
    uint32_t position = 0;
    DosError error{};
    if (!dos().seek(handle, 0, SeekOrigin::from_current, &position, &error)) return -1;
    int64_t relative = int64_t(position) - (file_window().on ? file_window().start : 0);
    return fits_int32(relative) ? static_cast<int32_t>(relative) : -1;
}

void file_close(uint16_t& handle) {
    if (handle == 0) return;
    DosError error{};
    dos().close(handle, &error);
    handle = 0;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Assigning a handle to itself must not close the file it keeps.
    if (this != &other) {
        file_close(handle_);
        handle_ = other.release();
    }
    return *this;
}

// DOS names held by the engine are at most 63 characters.
constexpr std::size_t longest_name_with_extension = 80;

bool has_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::size_t slash = name.rfind('\\');
    if (slash != std::string_view::npos && slash > dot) return false;
    // "A.PCX" passes (1 + 4 >= 5), "A.JPEG" does not (5 < 6) and so can get the default extension;
    // a trailing dot counts as an extension.
    return dot + 4 >= name.size();
}

FileHandle open_with_extension(std::string_view name, std::string_view extension) {
    if (has_extension(name) || name.size() + extension.size() > longest_name_with_extension) return FileHandle();
    std::array<char, longest_name_with_extension> joined{};
    std::memcpy(joined.data(), name.data(), name.size());
    std::memcpy(joined.data() + name.size(), extension.data(), extension.size());
    return FileHandle(open_read(std::string_view(joined.data(), name.size() + extension.size())));
}

FileHandle open_picture(std::string_view name, std::string_view extension) {
    FileHandle file(open_read(name));
    if (file) return file;
    return open_with_extension(name, extension);
}

}  // namespace engine
