#pragma once
// The engine's file and device layer over the machine's DOS: the file window
// (a stretch of a file seen as the whole file), files by handle, and the
// output device that print jobs write to.
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

// ---- File window (engine-wide) ----
struct FileWindow {
    bool on = false;
    int32_t start = 0;
    int32_t length = -1;  // -1: to the end of the file
};
const FileWindow& file_window();
// Length 0 switches the window off and returns false (the caller reports 61).
bool set_window(int32_t start, int32_t length);
void window_off();
void window_on();

// ---- Files; 0 or false on any error ----
uint16_t open_read(std::string_view name);
uint16_t create_write(std::string_view name);
std::size_t file_read(void* buffer, std::size_t size, std::size_t count, uint16_t handle);
std::size_t file_write(const void* buffer, std::size_t size, std::size_t count, uint16_t handle);
// Origin 0 start, 1 current, 2 end, adjusted for the window.
bool file_seek(uint16_t handle, int32_t offset, int origin);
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

// ---- Output device (engine-wide) ----
constexpr uint16_t standard_printer_handle = 4;
std::string_view current_output_name();
int current_output_handle();  // 4 standard printer, -1 failed open, else an opened handle
// Opens the output and starts a print job on it: the device is readied at
// once (a missing spooler or an uncreatable file fails here).
bool output_open(std::string_view name);
// Starts a print job on the current output without opening it (page ends).
void output_begin_job();

// What became of the current job's output. After a write error, a short
// write, a spooler that ended, or a write given up the job's output is lost
// (or stopped, when the user pressed Esc while the device took nothing);
// nothing more is written until the next job starts.
enum class OutputState : uint8_t { intact, lost, stopped };
OutputState output_state();
// The job's answer: 60 when its output was lost, 20 when it was stopped,
// otherwise `result`.
int16_t output_outcome(int16_t result);
void output_reset();
void output_name_reset();
void output_raw(bool on);
// Count 0 writes the NUL-terminated text; a positive count exactly that many bytes.
std::size_t output_write(const char* text, std::size_t count = 0);
std::size_t output_write(std::span<const uint8_t> bytes);
void output_byte(uint8_t byte);
// Hands the gathered bytes to the device; done by output_reset, output_raw
// and output_flush_network, so only writers outside a print job call it.
void output_flush();
// Ends the network print stream, which submits piped jobs; false (and the
// job's output lost) when a spooler failed or ended with a status other than 0.
bool output_flush_network();

// Back to a freshly started engine's file layer (tests).
void reset_file_io();

// ---- Keyboard ----
// Removes and reports a waiting Esc; any other waiting key stays.
bool esc_pressed();
struct KeyPress {
    uint8_t ascii;
    uint8_t scan;
};
// Waits for a key.
KeyPress read_key();

}  // namespace engine
