/*
 * Sends a job's printer bytes to one current output: the standard printer handle, or a file or
 * device opened by name. output_open chooses it and starts the job, output_write gathers bytes,
 * and output_flush or output_reset hands them on. The first failure moves the state away from
 * intact, and writes are then dropped until a new job begins; output_outcome turns that state into
 * the job's result. The stream number goes up when output moves to a new stream, so callers can
 * compare it with one they noted.
 */
#include "engine/base/output_device.h"

#include <array>
#include <cstring>
#include <utility>

#include "engine/base/dos_files.h"
#include "engine/base/engine_state.h"
#include "engine/base/job_context.h"
#include "engine/base/keyboard.h"
#include "engine/base/result_codes.h"
#include "machine/ascii.h"
#include "machine/machine.h"

namespace engine {
namespace {

using machine::dos::DosError;
namespace device_info = machine::dos::device_info;

struct OutputDevice {
    FixedText<64> name;  // empty when the engine starts
    int handle = standard_printer_handle;
    // Printer rows come in pieces of a few bytes: they are gathered here and
    // handed to the device in large writes.
    std::array<uint8_t, 8192> pending{};
    std::size_t pending_count = 0;
    OutputState state = OutputState::intact;
    uint32_t stream_number = 0;
};

OutputDevice& device() { return engine_part<OutputDevice>(); }

machine::dos::DosFiles& dos() { return machine::pc().dos; }

// A write that failed or fell short loses the job's output.
void note_write(std::size_t written, std::size_t wanted, DosError error) {
    OutputState& state = device().state;
    // Only the first failure is recorded, so a stop is not turned into a plain loss by a later
    // one.
    if (state != OutputState::intact || (written == wanted && error == DosError::none)) return;
    state = error == DosError::fail_on_int24 ? OutputState::stopped : OutputState::lost;
}

bool output_usable() {
    const OutputDevice& out = device();
    return out.handle >= 0 && out.state == OutputState::intact;
}

std::size_t write_to_device(std::span<const uint8_t> bytes) {
    DosError error = DosError::none;
    std::size_t written = dos().write(static_cast<uint16_t>(device().handle), bytes, &error);
    note_write(written, bytes.size(), error);
    return written;
}

}  // namespace

std::string_view current_output_name() { return device().name.view(); }
int current_output_handle() { return device().handle; }

bool output_open(std::string_view name) {
    OutputDevice& out = device();
    // The same name keeps the open handle, so successive jobs go to one output; a handle of -1
    // forces a new attempt. `name` must not be a view of the stored name, because output_reset
    // rewrites that text before `name` is used again.
    if (out.handle == -1 || name != out.name.view()) {
        output_reset();
        if (!out.name.assign(name)) {
            out.handle = -1;
            return false;
        }
        if (machine::equal_ignoring_case(name, "prn")) {
            out.handle = standard_printer_handle;
        } else {
            uint16_t handle = create_output(name);
            // create_output reports failure as 0, while this module marks an unusable output with
            // a negative handle.
            out.handle = handle ? handle : -1;
            ++out.stream_number;  // a file (or device) of this job's own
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
    // With -1 stored, the next output_open tries again even for the same name.
    out.handle = -1;
    return false;
}

void output_begin_job() {
    OutputDevice& out = device();
    if (out.state != OutputState::intact) ++out.stream_number;  // what was lost is replaced by a new stream
    out.state = OutputState::intact;
    out.pending_count = 0;
    // A device that takes nothing is waited for with Esc polled.
    dos().sinks().set_wait_check(esc_pressed);
    DosError error = DosError::none;
    if (out.handle < 0 || !dos().prepare_output(static_cast<uint16_t>(out.handle), &error))
        out.state = OutputState::lost;  // after a failed open nothing reaches a device
}

uint32_t output_stream_number() { return device().stream_number; }

OutputState output_state() { return device().state; }

// A lost or stopped output replaces whatever result the job had, an earlier error included.
int16_t output_outcome(int16_t result) {
    switch (device().state) {
        case OutputState::lost: return rc_output;
        case OutputState::stopped: return rc_user_abort;
        case OutputState::intact: break;
    }
    return result;
}

// The order matters: gathered bytes need the old handle, and the device is asked about the job
// before its handle is closed. The state is not set back, so a loss found here still reaches
// output_outcome.
void output_reset() {
    output_flush();
    OutputDevice& out = device();
    // A spooler that ended before its input was closed did not take the job.
    if (output_usable() && !dos().output_intact(static_cast<uint16_t>(out.handle))) out.state = OutputState::lost;
    if (out.handle > standard_printer_handle) {
        uint16_t handle = static_cast<uint16_t>(out.handle);
        file_close(handle);
        ++out.stream_number;  // back to the printer's stream
    }
    out.handle = standard_printer_handle;
    out.name.assign("prn");
}

// Changes the name alone; the handle and the gathered bytes stay.
void output_name_reset() { device().name.assign("prn"); }

void output_raw(bool on) {
    // Bytes gathered so far go out under the old setting.
    output_flush();
    int handle = device().handle;
    if (handle < 0) return;
    uint16_t info = 0;
    DosError error{};
    if (!dos().get_device_info(static_cast<uint16_t>(handle), &info, &error)) return;
    info = on ? (info | device_info::raw) : (info & ~device_info::raw);
    dos().set_device_info(static_cast<uint16_t>(handle), info, &error);
}

void output_flush() {
    OutputDevice& out = device();
    // The count is zeroed before the write, so bytes that fail or cannot be sent are dropped and
    // not repeated by the next flush.
    std::size_t count = std::exchange(out.pending_count, 0);
    if (count == 0 || !output_usable()) return;
    write_to_device(std::span<const uint8_t>(out.pending.data(), count));
}

std::size_t output_write(std::span<const uint8_t> bytes) {
    OutputDevice& out = device();
    if (!output_usable() || bytes.empty()) return 0;
    // With 8000 bytes gathered, 192 are free, so a piece of 500 flushes first and then starts the
    // buffer afresh.
    if (bytes.size() > out.pending.size() - out.pending_count) output_flush();
    // A piece of 8192 bytes or more skips the buffer; anything gathered has just been flushed, so
    // the order holds. That flush may have failed, hence the second check.
    if (bytes.size() >= out.pending.size()) return output_usable() ? write_to_device(bytes) : 0;
    std::memcpy(out.pending.data() + out.pending_count, bytes.data(), bytes.size());
    out.pending_count += bytes.size();
    // Gathered bytes count as written; a later failure to deliver them shows only in output_state.
    return bytes.size();
}

std::size_t output_write(const char* text, std::size_t count) {
    // A count of 0 means the text is NUL-terminated and is measured here.
    if (count == 0) count = std::strlen(text);
    return output_write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), count));
}

void output_byte(uint8_t byte) { output_write(std::span<const uint8_t>(&byte, 1)); }

bool output_flush_network() {
    // Gathered bytes must reach the stream before it is ended.
    output_flush();
    const bool well = dos().end_print_stream();
    ++device().stream_number;
    OutputState& state = device().state;
    if (!well && state == OutputState::intact) state = OutputState::lost;
    return well;
}

void output_job_title(std::string_view picture_name) {
    // "C:\PICS\A.PCX" and "C:A.PCX" both give the title "A.PCX".
    const std::size_t folder_end = picture_name.find_last_of("\\:");
    if (folder_end != std::string_view::npos) picture_name.remove_prefix(folder_end + 1);
    dos().sinks().set_job_title(std::string(picture_name));
}

void output_job_language(bool postscript) {
    dos().sinks().set_job_language(postscript ? machine::dos::JobLanguage::postscript : machine::dos::JobLanguage::pcl);
}

void reset_output_device() {
    // Dropped before output_reset, whose flush would otherwise send them.
    device().pending_count = 0;  // a job of the old engine left unfinished
    output_reset();
    // Set after output_reset, which can mark the output lost and also names it "prn".
    device().state = OutputState::intact;
    device().name.clear();
    ++device().stream_number;
}

}  // namespace engine
