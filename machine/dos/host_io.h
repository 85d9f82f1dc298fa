#pragma once
// Byte transfers on host file descriptors, with host failures turned into
// DOS error codes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "machine/dos/dos_error.h"

namespace machine::dos {

// Writes every byte unless the host refuses (then `error` is write_fault);
// returns the count written.
std::size_t write_all(int fd, std::span<const uint8_t> bytes, DosError* error);
std::size_t write_all(int fd, std::string_view text, DosError* error);

// Reads until the buffer is full or the file ends (then `error` is read_fault
// on a host failure); returns the count read.
std::size_t read_full(int fd, std::span<uint8_t> buffer, DosError* error);

// The DOS error closest to a failed host open, create or delete.
DosError dos_error_for_errno(int host_errno);

}  // namespace machine::dos
