/*
 * Puts file access and printer output on top of the machine's DOS, with one shared FileLayer
 * holding the file window and the output device. Opening, seeking and telling shift positions by
 * the window's start, so callers count from there. Output runs from output_open through
 * output_write, which gathers bytes, to output_flush, which hands them to the device. The first
 * write failure stays in the output's state and blocks further writing until the next job begins.
 * output_begin_job also drops gathered bytes, so a job has to be flushed before it.
 */
#include "engine/core/file_io.h"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/core/engine_state.h"
#include "engine/core/job_context.h"
#include "engine/core/result_codes.h"
#include "machine/ascii.h"
#include "machine/machine.h"

namespace engine {
namespace {

using machine::dos::DosError;
namespace device_info = machine::dos::device_info;

// The handle tells who owns the device: -1 is no device, standard_printer_handle is the printer,
// which is not closed here, and a larger one was created by output_open and is closed by this
// code.
struct OutputDevice {
    FixedText<64> name;  // empty when the engine starts
    int handle = standard_printer_handle;
    // Printer rows come in pieces of a few bytes: they are gathered here and
    // handed to the device in large writes.
    std::array<uint8_t, 8192> pending{};
    std::size_t pending_count = 0;
    OutputState state = OutputState::intact;
};

struct FileLayer {
    FileWindow window;
    OutputDevice output;
};

FileLayer& layer() {
    return engine_part<FileLayer>();
}

machine::dos::DosFiles& dos() { return machine::pc().dos; }

// Devices pass bytes through untouched (no translation, no stop at Ctrl-Z).
void make_raw_if_device(uint16_t handle) {
    uint16_t info = 0;
    DosError error{};
    if (dos().get_device_info(handle, &info, &error) && (info & device_info::is_device))
        dos().set_device_info(handle, info | device_info::raw, &error);
}

// A write that failed or fell short loses the job's output.
void note_write(std::size_t written, std::size_t wanted, DosError error) {
    // The first failure wins, so a stop by the user is not turned into a loss by a later error. A
    // short write counts even without an error code: 100 bytes wanted and 60 taken gives lost.
    OutputState& state = layer().output.state;
    if (state != OutputState::intact || (written == wanted && error == DosError::none)) return;
    state = error == DosError::fail_on_int24 ? OutputState::stopped : OutputState::lost;
}

bool output_usable() {
    const OutputDevice& out = layer().output;
    return out.handle >= 0 && out.state == OutputState::intact;
}

// The caller checks output_usable first: a handle of -1 would become 65535 in the cast.
std::size_t write_to_device(std::span<const uint8_t> bytes) {
    DosError error = DosError::none;
    std::size_t written = dos().write(static_cast<uint16_t>(layer().output.handle), bytes, &error);
    note_write(written, bytes.size(), error);
    return written;
}

bool fits_int32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

const FileWindow& file_window() { return layer().window; }

bool set_window(int32_t start, int32_t length) {
    FileWindow& w = layer().window;
    // Only the flag is cleared; start and length keep their values, so window_on brings the
    // earlier window back.
    if (length == 0) {
        w.on = false;
        return false;
    }
    w.start = start;
    w.length = length;
    w.on = true;
    return true;
}

void window_off() { layer().window.on = false; }
void window_on() { layer().window.on = true; }

uint16_t open_read(std::string_view name) {
    DosError error{};
    uint16_t handle = dos().open(name, 0x40, &error);
    if (handle == 0) return 0;
    make_raw_if_device(handle);
    const FileWindow& w = layer().window;
    // The handle is left at the window's start, so the first read needs no seek. A failed seek
    // closes the handle here, since the caller gets 0 and could not close it.
    if (w.on) {
        uint32_t position = 0;
        if (!dos().seek(handle, w.start, 0, &position, &error)) {
            dos().close(handle, &error);
            return 0;
        }
    }
    return handle;
}

uint16_t create_write(std::string_view name) {
    DosError error{};
    uint16_t handle = dos().create(name, 0, &error);
    if (handle == 0) return 0;
    make_raw_if_device(handle);
    return handle;
}

std::size_t file_read(void* buffer, std::size_t size, std::size_t count, uint16_t handle) {
    // Dividing first keeps size * count from wrapping to a small number. The result is DOS's own
    // count for the whole run of bytes, not divided by size.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return 0;
    DosError error{};
    return dos().read(handle, std::span<uint8_t>(static_cast<uint8_t*>(buffer), size * count), &error);
}

std::size_t file_write(const void* buffer, std::size_t size, std::size_t count, uint16_t handle) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return 0;
    DosError error{};
    return dos().write(handle, std::span<const uint8_t>(static_cast<const uint8_t*>(buffer), size * count), &error);
}

bool file_seek(uint16_t handle, int32_t offset, int origin) {
    const FileWindow& w = layer().window;
    int64_t target = offset;
    // With a window of start 1000 and length 500, offset 20 from the start becomes 1020, and
    // offset -10 from the end becomes 1490 counted from the file's start. Length -1 leaves the end
    // to DOS, and origin 1 needs no shift. The sums are made in 64 bits so that one beyond 32 bits
    // is refused below, not wrapped.
    if (w.on && origin == 0) {
        target = int64_t(w.start) + offset;
    } else if (w.on && origin == 2 && w.length != -1) {
        target = int64_t(w.start) + w.length + offset;
        origin = 0;
    }
    if (!fits_int32(target)) return false;
    uint32_t position = 0;
    DosError error{};
    return dos().seek(handle, static_cast<int32_t>(target), origin, &position, &error);
}

int32_t file_tell(uint16_t handle) {
    uint32_t position = 0;
    DosError error{};
    // Seeking 0 from the current position reports it without moving. Position 1020 in a window
    // starting at 1000 gives 20.
    if (!dos().seek(handle, 0, 1, &position, &error)) return -1;
    int64_t relative = int64_t(position) - (layer().window.on ? layer().window.start : 0);
    return fits_int32(relative) ? static_cast<int32_t>(relative) : -1;
}

void file_close(uint16_t& handle) {
    if (handle == 0) return;
    DosError error{};
    dos().close(handle, &error);
    handle = 0;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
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
    // PIC.PCX has its dot at 3, and 3 + 4 reaches the length 7, so it passes; PIC.JPEG has length
    // 8 and counts as having no extension.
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

std::string_view current_output_name() { return layer().output.name.view(); }
int current_output_handle() { return layer().output.handle; }

bool output_open(std::string_view name) {
    OutputDevice& out = layer().output;
    // The same name on a live handle keeps the device open, so a further job to a file follows the
    // earlier one in it. After a failure the handle is -1, which forces a fresh open even for the
    // same name.
    if (out.handle == -1 || name != out.name.view()) {
        output_reset();
        if (!out.name.assign(name)) {
            // output_reset has just selected the printer; without -1 here the job would go there.
            out.handle = -1;
            return false;
        }
        if (machine::equal_ignoring_case(name, "prn")) {
            out.handle = standard_printer_handle;
        } else {
            uint16_t handle = create_write(name);
            out.handle = handle ? handle : -1;
        }
    }
    if (out.handle == -1) return false;
    output_begin_job();
    if (out.state == OutputState::intact) return true;
    // A device that cannot take this job is not kept.
    if (out.handle > standard_printer_handle) {
        uint16_t handle = static_cast<uint16_t>(out.handle);
        file_close(handle);
    }
    out.handle = -1;
    return false;
}

void output_begin_job() {
    OutputDevice& out = layer().output;
    out.state = OutputState::intact;
    out.pending_count = 0;
    // A device that takes nothing is waited for with Esc polled.
    dos().sinks().set_wait_check(esc_pressed);
    DosError error = DosError::none;
    if (out.handle < 0 || !dos().prepare_output(static_cast<uint16_t>(out.handle), &error))
        out.state = OutputState::lost;  // after a failed open nothing reaches a device
}

OutputState output_state() { return layer().output.state; }

int16_t output_outcome(int16_t result) {
    switch (layer().output.state) {
        case OutputState::lost: return rc_output;
        case OutputState::stopped: return rc_user_abort;
        case OutputState::intact: break;
    }
    return result;
}

void output_reset() {
    // Flushing comes first, while the handle still names the old device. A loss found in this
    // function stays in the state, so output_outcome can report it after the reset.
    output_flush();
    OutputDevice& out = layer().output;
    // A spooler that ended before its input was closed did not take the job.
    if (output_usable() && !dos().output_intact(static_cast<uint16_t>(out.handle))) out.state = OutputState::lost;
    if (out.handle > standard_printer_handle) {
        uint16_t handle = static_cast<uint16_t>(out.handle);
        file_close(handle);
    }
    out.handle = standard_printer_handle;
    out.name.assign("prn");
}

void output_name_reset() { layer().output.name.assign("prn"); }

void output_raw(bool on) {
    // Gathered bytes leave first, under the mode in force when they were written.
    output_flush();
    int handle = layer().output.handle;
    if (handle < 0) return;
    uint16_t info = 0;
    DosError error{};
    if (!dos().get_device_info(static_cast<uint16_t>(handle), &info, &error)) return;
    info = on ? (info | device_info::raw) : (info & ~device_info::raw);
    dos().set_device_info(static_cast<uint16_t>(handle), info, &error);
}

void output_flush() {
    OutputDevice& out = layer().output;
    // The count is zeroed before anything can fail, so bytes that cannot be sent are dropped and
    // never sent twice.
    std::size_t count = std::exchange(out.pending_count, 0);
    if (count == 0 || !output_usable()) return;
    write_to_device(std::span<const uint8_t>(out.pending.data(), count));
}

std::size_t output_write(std::span<const uint8_t> bytes) {
    OutputDevice& out = layer().output;
    if (!output_usable() || bytes.empty()) return 0;
    // With 8000 bytes gathered there is room for 192, so 300 more cause a flush first, which keeps
    // the order. A piece of 8192 or more skips the buffer, after a second look at the state
    // because that flush may have failed. Gathered bytes are reported as written; a device error
    // shows only later, in output_state.
    if (bytes.size() > out.pending.size() - out.pending_count) output_flush();
    if (bytes.size() >= out.pending.size()) return output_usable() ? write_to_device(bytes) : 0;
    std::memcpy(out.pending.data() + out.pending_count, bytes.data(), bytes.size());
    out.pending_count += bytes.size();
    return bytes.size();
}

std::size_t output_write(const char* text, std::size_t count) {
    if (count == 0) count = std::strlen(text);
    return output_write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), count));
}

void output_byte(uint8_t byte) { output_write(std::span<const uint8_t>(&byte, 1)); }

bool output_flush_network() {
    output_flush();
    const bool well = dos().end_print_stream();
    OutputState& state = layer().output.state;
    // An earlier stop is kept. The returned value covers only the stream's end; a failed flush
    // shows in the state.
    if (!well && state == OutputState::intact) state = OutputState::lost;
    return well;
}

void reset_file_io() {
    layer().output.pending_count = 0;  // a job of the old engine left unfinished
    // With nothing pending, this closes the old output without sending leftover bytes. It may set
    // the state to lost and it names the printer, so both are cleared afterwards.
    output_reset();
    layer().output.state = OutputState::intact;
    FileLayer& state = layer();
    state.window = FileWindow{};
    state.output.name.clear();
}

bool esc_pressed() {
    machine::Machine& m = machine::pc();
    m.poll();
    // Peeking first lets a key other than Esc stay for whoever reads keys next; 27 is Esc.
    auto key = m.keyboard.peek();
    if (!key || key->ascii != 27) return false;
    m.keyboard.take();
    return true;
}

KeyPress read_key() {
    machine::Key key = machine::pc().read_key();
    return KeyPress{key.ascii, key.scan};
}

}  // namespace engine
