/*
 * Serves DOS file calls from a fixed table whose slots hold either a host descriptor or a device.
 * Opening and creating resolve the name first, then open the host file or make a device entry, and
 * install puts the result in a free slot. Later calls go through lookup, which rejects unused
 * handles, and then branch on the entry: files go to host calls, device output goes to the sinks.
 * Failures are reported through the caller's optional error pointer alongside a neutral return
 * value.
 */
#include "machine/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "machine/dos/beneath.h"
#include "machine/dos/host_io.h"
#include "machine/dos/unique_fd.h"

namespace machine::dos {

// What one handle stands for. A device entry leaves `fd` unset, so code must check `device` before
// it touches the descriptor.
struct DosFiles::OpenFile {
    Device device = Device::none;  // none: a host file
    UniqueFd fd;
    OpenAccess access = OpenAccess::read_write;
    char drive = 'C';
    bool raw = false;      // devices only
    bool written = false;  // files only

    static std::unique_ptr<OpenFile> for_device(Device device, OpenAccess access) {
        auto file = std::make_unique<OpenFile>();
        file->device = device;
        file->access = access;
        return file;
    }
};

namespace {

// The search for a free slot starts here, so a predefined handle that was closed is not given out
// again, and 0 stays free to mean failure.
constexpr uint16_t first_new_handle = 5;
constexpr uint16_t file_not_written = 0x40;  // device information of a file
constexpr uint16_t console_input = 0x01;
constexpr uint16_t console_output = 0x02;
constexpr uint16_t null_device = 0x04;

// Sets the code if the caller wants it and hands back `result`, so each function can fail in one
// statement with its own failure value.
template <typename T>
T fail(DosError* error, DosError code, T result) {
    if (error) *error = code;
    return result;
}

// Opens a host file without ever waiting on a FIFO or device that happens to
// sit in a drive folder: only regular files are DOS files. The name is looked
// up again beneath its drive, so a link swapped in since it was resolved
// cannot lead out.
std::optional<UniqueFd> open_regular_file(const Resolved& name, int flags, DosError* error) {
    UniqueFd fd = open_beneath(name.drive_folder, name.relative_path, flags | O_NONBLOCK, 0666);
    // errno has to be read before any other host call can overwrite it.
    if (!fd.valid()) return fail(error, dos_error_for_errno(errno), std::nullopt);
    struct stat info {};
    // The check is made on the open descriptor, not on the name, so the file examined is the very
    // file that will be used.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return fail(error, DosError::access_denied, std::nullopt);
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A name that Delete (41h) may remove: an existing file, no device or folder.
std::optional<Resolved> resolve_file_to_delete(const DriveMap& drives, std::string_view name, DosError* error) {
    std::optional<Resolved> resolved = resolve(drives, name, error);
    if (!resolved) return std::nullopt;
    if (resolved->device != Device::none || resolved->is_directory) {
        return fail(error, DosError::access_denied, std::optional<Resolved>());
    }
    if (!resolved->exists) return fail(error, DosError::file_not_found, std::optional<Resolved>());
    return resolved;
}

int host_flags(OpenAccess access) {
    switch (access) {
        case OpenAccess::read:
            return O_RDONLY;
        case OpenAccess::write:
            return O_WRONLY;
        case OpenAccess::read_write:
            break;
    }
    return O_RDWR;
}

// A name with neither drive nor folder: "PIXMATE.GIF", not "C:PIXMATE.GIF"
// nor "\\PIXMATE.GIF".
bool is_bare_name(std::string_view name) { return name.find_first_of(":\\/") == std::string_view::npos; }

}  // namespace

// The table gets its full size here and does not grow: with 40 slots and five predefined handles,
// 35 files can be open at once.
DosFiles::DosFiles(DriveMap drives, DeviceRoutes routes, TrashSettings trash)
    : drives_(std::move(drives)), sinks_(std::move(routes)), trash_(std::move(trash)), table_(max_handles) {
    table_[0] = OpenFile::for_device(Device::con, OpenAccess::read_write);
    table_[1] = OpenFile::for_device(Device::con, OpenAccess::read_write);
    table_[2] = OpenFile::for_device(Device::con, OpenAccess::read_write);
    table_[3] = OpenFile::for_device(Device::com1, OpenAccess::read_write);
    table_[4] = OpenFile::for_device(Device::prn, OpenAccess::read_write);
}

// Defined here because OpenFile is complete only in this file, and destroying the table's
// unique_ptrs needs the complete type.
DosFiles::~DosFiles() = default;

void DosFiles::set_data_folder(const std::string& folder) {
    // An empty setting leaves only C:, mapped to `folder` with "\" as its current directory, so a
    // bare name resolves directly inside that folder.
    data_drive_ = DriveMap::parse("", folder, nullptr);
}

std::optional<Resolved> DosFiles::data_file(std::string_view name) const {
    if (!data_drive_ || !is_bare_name(name)) return std::nullopt;
    // No error pointer is passed: a miss here must leave the caller's own result and error as they
    // were.
    std::optional<Resolved> resolved = resolve(*data_drive_, name, nullptr);
    if (!resolved || !resolved->exists || resolved->is_directory || resolved->device != Device::none)
        return std::nullopt;
    return resolved;
}

// Takes the lowest free slot. When none is free, `file` is destroyed on return, together with the
// descriptor it owns.
uint16_t DosFiles::install(std::unique_ptr<OpenFile> file, DosError* error) {
    for (std::size_t handle = first_new_handle; handle < table_.size(); ++handle) {
        if (!table_[handle]) {
            table_[handle] = std::move(file);
            return static_cast<uint16_t>(handle);
        }
    }
    return fail<uint16_t>(error, DosError::too_many_open_files, 0);
}

uint16_t DosFiles::open(std::string_view name, uint8_t mode, DosError* error) {
    // Mode 0x42 gives 0x42 & 0x07 = 2, read and write; the sharing bits drop out. Values 3 to 7
    // name no access and are refused before the name is looked at.
    uint8_t access_bits = mode & 0x07;
    if (access_bits > 2) return fail<uint16_t>(error, DosError::invalid_access, 0);
    auto access = static_cast<OpenAccess>(access_bits);
    std::optional<Resolved> resolved = resolve(drives_, name, error);
    if (!resolved) return 0;
    // Devices come before the existence test because resolve returns them without looking for a
    // host file.
    if (resolved->device != Device::none) return install(OpenFile::for_device(resolved->device, access), error);
    // Only reads may be redirected; a write to a missing name must fail instead of reaching the
    // data folder. If data_file finds nothing, `resolved` keeps the first answer.
    if ((!resolved->exists || data_first_) && access == OpenAccess::read) {
        if (auto data = data_file(name)) resolved = std::move(data);
    }
    if (!resolved->exists) return fail<uint16_t>(error, DosError::file_not_found, 0);
    if (resolved->is_directory) return fail<uint16_t>(error, DosError::access_denied, 0);

    std::optional<UniqueFd> fd = open_regular_file(*resolved, host_flags(access), error);
    if (!fd) return 0;
    auto file = std::make_unique<OpenFile>();
    file->fd = std::move(*fd);
    file->access = access;
    file->drive = resolved->drive;
    return install(std::move(file), error);
}

// Opens or creates the file without truncating it, asks `refuses` about its identity, and only
// then empties it. The identity comes from the descriptor, so another spelling or a link to a
// refused file is recognised too.
template <typename Refuses>
uint16_t DosFiles::create_file(std::string_view name, const Refuses& refuses, DosError* error) {
    std::optional<Resolved> resolved = resolve(drives_, name, error);
    if (!resolved) return 0;
    if (resolved->device != Device::none) {
        return install(OpenFile::for_device(resolved->device, OpenAccess::read_write), error);
    }
    if (resolved->is_directory) return fail<uint16_t>(error, DosError::access_denied, 0);

    // Truncated only once the file opened is known not to be refused.
    std::optional<UniqueFd> fd = open_regular_file(*resolved, O_RDWR | O_CREAT, error);
    if (!fd) return 0;
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return fail<uint16_t>(error, dos_error_for_errno(errno), 0);
    if (refuses(identity_of(info))) return fail<uint16_t>(error, DosError::access_denied, 0);
    if (::ftruncate(fd->get(), 0) != 0) return fail<uint16_t>(error, dos_error_for_errno(errno), 0);
    auto file = std::make_unique<OpenFile>();
    file->fd = std::move(*fd);
    // `access` keeps its default of read_write, which matches the O_RDWR used above.
    file->drive = resolved->drive;
    return install(std::move(file), error);
}

// Host files carry no DOS attributes: every file is created normal.
uint16_t DosFiles::create(std::string_view name, [[maybe_unused]] uint16_t attributes, DosError* error) {
    // Nothing is refused here, so a file that another handle holds open is truncated as well.
    return create_file(name, [](const FileIdentity&) { return false; }, error);
}

uint16_t DosFiles::create_output(std::string_view name, std::span<const FileIdentity> refused, DosError* error) {
    // This runs before the new file is installed in the table, so holds_open cannot match the file
    // being created against itself.
    auto refuses = [&](const FileIdentity& identity) {
        return std::find(refused.begin(), refused.end(), identity) != refused.end() || holds_open(identity);
    };
    return create_file(name, refuses, error);
}

bool DosFiles::holds_open(const FileIdentity& identity) const {
    for (const std::unique_ptr<OpenFile>& file : table_) {
        struct stat info {};
        // Asking each open descriptor instead of remembering names keeps the comparison right even
        // if the file was renamed after it was opened.
        if (file && file->device == Device::none && ::fstat(file->fd.get(), &info) == 0 &&
            identity_of(info) == identity)
            return true;
    }
    return false;
}

DosFiles::OpenFile* DosFiles::lookup(uint16_t handle, DosError* error) {
    // The table keeps ownership; the pointer returned is good only until the handle is closed.
    if (handle >= table_.size() || !table_[handle]) return fail<OpenFile*>(error, DosError::invalid_handle, nullptr);
    return table_[handle].get();
}

bool DosFiles::close(uint16_t handle, DosError* error) {
    if (!lookup(handle, error)) return false;
    table_[handle].reset();
    return true;
}

std::size_t DosFiles::read(uint16_t handle, std::span<uint8_t> buffer, DosError* error) {
    OpenFile* file = lookup(handle, error);
    if (!file) return 0;
    if (file->access == OpenAccess::write) return fail<std::size_t>(error, DosError::access_denied, 0);
    if (file->device != Device::none) return 0;  // no device here gives input
    return read_full(file->fd.get(), buffer, error);
}

std::size_t DosFiles::write(uint16_t handle, std::span<const uint8_t> bytes, DosError* error) {
    OpenFile* file = lookup(handle, error);
    if (!file) return 0;
    if (file->access == OpenAccess::read) return fail<std::size_t>(error, DosError::access_denied, 0);
    if (file->device != Device::none) return sinks_.write(file->device, bytes, error);
    // Set before the write, so get_device_info stops reporting the file as unwritten even if the
    // write then fails.
    file->written = true;
    return write_all(file->fd.get(), bytes, error);
}

// Works out an absolute target first and moves only if it is valid, so a refused seek leaves the
// position alone. In a 100-byte file, offset -30 from the end gives 70, while -130 gives -30 and
// is refused.
bool DosFiles::seek(uint16_t handle, int32_t offset, int origin, uint32_t* new_position, DosError* error) {
    OpenFile* file = lookup(handle, error);
    if (!file) return false;
    if (origin < from_start || origin > from_end) return fail(error, DosError::invalid_function, false);
    // Devices have no position: a seek with a valid origin succeeds and reports 0.
    if (file->device != Device::none) {
        if (new_position) *new_position = 0;
        return true;
    }
    int64_t base = 0;
    if (origin == from_current) {
        base = ::lseek(file->fd.get(), 0, SEEK_CUR);
    } else if (origin == from_end) {
        struct stat info {};
        base = ::fstat(file->fd.get(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
    }
    if (base < 0) return fail(error, DosError::general_failure, false);
    // Added in 64 bits so that the sum cannot wrap; the test below then limits it to what the
    // 32-bit DOS position can hold.
    int64_t target = base + offset;
    if (target < 0 || target > std::numeric_limits<uint32_t>::max()) {
        return fail(error, DosError::invalid_function, false);
    }
    if (::lseek(file->fd.get(), static_cast<off_t>(target), SEEK_SET) < 0) {
        return fail(error, DosError::general_failure, false);
    }
    if (new_position) *new_position = static_cast<uint32_t>(target);
    return true;
}

bool DosFiles::get_device_info(uint16_t handle, uint16_t* info, DosError* error) {
    OpenFile* file = lookup(handle, error);
    if (!file) return false;
    uint16_t word = 0;
    if (file->device == Device::none) {
        // The low bits carry the drive number, so an unwritten file on C: gives 2 | 0x40 = 0x42.
        // For comparison, the console gives 0x80 | 0x01 | 0x02 = 0x83, or 0xA3 in raw mode.
        word = static_cast<uint16_t>(file->drive - 'A');
        if (!file->written) word |= file_not_written;
    } else {
        word = device_info::is_device;
        if (file->raw) word |= device_info::raw;
        if (file->device == Device::con) word |= console_input | console_output;
        if (file->device == Device::nul) word |= null_device;
    }
    if (info) *info = word;
    return true;
}

bool DosFiles::set_device_info(uint16_t handle, uint16_t info, DosError* error) {
    OpenFile* file = lookup(handle, error);
    if (!file) return false;
    // Files have no modes to set; a device keeps raw mode per handle.
    if (file->device != Device::none) file->raw = (info & device_info::raw) != 0;
    return true;
}

bool DosFiles::remove(std::string_view name, DosError* error) {
    std::optional<Resolved> resolved = resolve_file_to_delete(drives_, name, error);
    if (!resolved) return false;
    if (!unlink_beneath(resolved->drive_folder, resolved->relative_path)) {
        return fail(error, dos_error_for_errno(errno), false);
    }
    return true;
}

TrashOutcome DosFiles::move_to_trash(std::string_view name, DosError* error) {
    std::optional<Resolved> resolved = resolve_file_to_delete(drives_, name, error);
    if (!resolved) return TrashOutcome::failed;
    TrashResult result = trash_beneath(trash_, resolved->drive_folder, resolved->relative_path);
    // The cause is taken from the result, not from errno, which later host calls may have changed.
    if (result.outcome != TrashOutcome::trashed && error) *error = dos_error_for_errno(result.host_errno);
    return result.outcome;
}

bool DosFiles::prepare_output(uint16_t handle, DosError* error) {
    OpenFile* file = lookup(handle, error);
    if (!file) return false;
    // A file needs no preparation; for a device the sinks decide and also set `error`.
    return file->device == Device::none || sinks_.ready(file->device, error);
}

bool DosFiles::output_intact(uint16_t handle) {
    // An invalid handle counts as not intact; no error code is reported for it.
    OpenFile* file = lookup(handle, nullptr);
    return file && (file->device == Device::none || sinks_.intact(file->device));
}

bool DosFiles::end_print_stream() { return sinks_.end_print_stream(); }

}  // namespace machine::dos
