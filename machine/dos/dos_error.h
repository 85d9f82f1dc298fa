#pragma once
#include <cstdint>

namespace machine::dos {

// DOS extended error codes, as interrupt 21h returns them in AX with carry set.
enum class DosError : uint16_t {
    none = 0,
    invalid_function = 1,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    invalid_access = 12,
    invalid_drive = 15,
    write_fault = 29,
    read_fault = 30,
    general_failure = 31,
    fail_on_int24 = 83,  // the critical-error handler (here: the user) gave the request up
};

}  // namespace machine::dos
