#pragma once
// Files by handle over the machine's DOS, seen through the file window, and
// picture names with a default extension.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/dos/files.h"

namespace engine {

using machine::dos::SeekOrigin;

uint16_t open_read(std::string_view name);
// Creates a print job's output. Never one of the program's own files nor a
// file the engine holds open (the picture being printed): those are refused
// (0) and left untouched.
uint16_t create_output(std::string_view name);
std::size_t file_read(void* buffer, std::size_t size, std::size_t count, uint16_t handle);
std::size_t file_write(const void* buffer, std::size_t size, std::size_t count, uint16_t handle);
// Counted from the window's start and end where a window is on.
bool file_seek(uint16_t handle, int32_t offset, SeekOrigin origin);
// Position relative to the window start; -1 on error.
int32_t file_tell(uint16_t handle);
// Closes the handle (when not 0) and sets the variable to 0.
void file_close(uint16_t& handle);

// A handle closed when it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(uint16_t handle) : handle_(handle) {}
    ~FileHandle() { file_close(handle_); }
    FileHandle(FileHandle&& other) noexcept : handle_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    uint16_t get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }
    uint16_t release() {
        uint16_t h = handle_;
        handle_ = 0;
        return h;
    }

private:
    uint16_t handle_ = 0;
};

// ---- Names with a default extension ----
// A "." within the name's last four characters, after its last "\".
bool has_extension(std::string_view name);

// The name with `extension` (".pcx") added; an empty handle when the name
// already has an extension, is too long, or the file cannot be opened.
FileHandle open_with_extension(std::string_view name, std::string_view extension);

// The name unchanged, or when that cannot be opened, the name with the
// reader's default extension added.
FileHandle open_picture(std::string_view name, std::string_view extension);

}  // namespace engine
