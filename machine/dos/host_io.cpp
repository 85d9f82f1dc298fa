/*
 * Repeats host reads and writes until the whole span is done, since one call may move only part of
 * it, and translates errno values into DOS errors. Both directions return the bytes actually
 * moved, even after a failure.
 */
#include "machine/dos/host_io.h"

#include <unistd.h>

#include <cerrno>

namespace machine::dos {

std::size_t write_all(int fd, std::span<const uint8_t> bytes, DosError* error) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal interrupted the call before any byte moved, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too; otherwise a write that makes no progress would loop
        // forever.
        if (n <= 0) {
            if (error) *error = DosError::write_fault;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    return written;
}

std::size_t write_all(int fd, std::string_view text, DosError* error) {
    return write_all(fd, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

std::size_t read_full(int fd, std::span<uint8_t> buffer, DosError* error) {
    std::size_t count = 0;
    while (count < buffer.size()) {
        ssize_t n = ::read(fd, buffer.data() + count, buffer.size() - count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = DosError::read_fault;
            break;
        }
        // End of file is not an error: the short count alone tells the caller.
        if (n == 0) break;
        count += static_cast<std::size_t>(n);
    }
    return count;
}

// Pass the errno saved from the failed call; unlisted values become general_failure.
DosError dos_error_for_errno(int host_errno) {
    switch (host_errno) {
        case ENOENT:
            return DosError::file_not_found;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EXDEV:  // a link that leads out of the drive
            return DosError::path_not_found;
        case EMFILE:
        case ENFILE:
            return DosError::too_many_open_files;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case ENXIO:
        case EBUSY:
            return DosError::access_denied;
        default:
            return DosError::general_failure;
    }
}

}  // namespace machine::dos
