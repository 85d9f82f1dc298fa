#pragma once
// Where the character devices go on the host. PIXMATE_PRN, PIXMATE_LPT1 ..
// PIXMATE_LPT3, PIXMATE_COM1 .. PIXMATE_COM4 name a file (appended to), a
// device node, or "|command" (fed through a pipe, closed at the end of a
// network print stream and at exit, which submits the job), "cups" (the
// CUPS default destination) or "cups:NAME" (a CUPS queue), one CUPS job per
// print stream. An unset PRN goes to the CUPS default destination when a
// scheduler has one; an unset device otherwise appends to a file named after
// it in the current directory ("PRN.OUT").
// CON is standard output; NUL swallows everything.
//
// Lost output is never taken for printed: a host end that cannot be opened, a
// write error, a device that takes no byte for the give-up time, or a spooler
// that ends before its input is closed (or ends with a status other than 0,
// or leaves bytes of its job unread in the pipe) fails the print job it
// happens in, and nothing more goes to that host end until the next job
// readies it again. A spooler runs in a process group of its own; a failed
// one is ended whole before its input closes, so nothing it started submits
// half a job.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "machine/dos/cups_printing.h"
#include "machine/dos/dos_error.h"
#include "machine/dos/names.h"

namespace machine::dos {

struct DeviceRoute {
    // `system_default`: the CUPS default destination when a scheduler has
    // one, else the file `target`.
    enum class Kind : uint8_t { file, pipe, cups, system_default, console, discard } kind = Kind::file;
    std::string target;  // file or device path, the command after "|", the CUPS queue ("" its default)
    bool from_setting = false;  // named by the environment, which a menu choice does not override
};

// Where a print stream went, for the screen: a file's full path, or a CUPS queue.
struct StreamTarget {
    DeviceRoute::Kind kind = DeviceRoute::Kind::discard;
    std::string where;
};

// How long a printer or spooler may take no byte (or a spooler take to end
// once its input is closed) before the job gives up: PIXMATE_PRINT_TIMEOUT
// in seconds.
constexpr std::chrono::seconds default_give_up_time{30};
constexpr std::chrono::seconds longest_give_up_time{3600};
// Where a spooler's own error output goes when standard error is a terminal
// (it would land on the text screen): PIXMATE_SPOOLER_LOG, appended to.
constexpr const char* default_spooler_log = "SPOOLER.LOG";

// The routing of every device; `lookup` reads a setting (the environment).
class DeviceRoutes {
public:
    // Every device at its default: the ports and PRN append to "PRN.OUT" etc.
    DeviceRoutes();
    static DeviceRoutes from_settings(const std::function<std::optional<std::string>(const char*)>& lookup);
    const DeviceRoute& route(Device device) const;
    void set(Device device, DeviceRoute route);
    // The default file of an unset device, e.g. "PRN.OUT".
    static std::string default_file(Device device);
    // That file where this run puts it (its folder set by put_defaults_in).
    std::string default_file_path(Device device) const;
    // The one place the default folder is chosen: the devices no setting
    // named append to their default files in `output_folder`, and the spooler
    // log, unless set, is `log_folder`'s SPOOLER.LOG (the menu shell's home;
    // otherwise both are the current directory).
    void put_defaults_in(const std::string& output_folder, const std::string& log_folder);
    // The route of an unset device: PRN to the CUPS default destination when
    // there is one, else the default file.
    static DeviceRoute default_route(Device device);
    // The route a setting names: "|command", "cups", "cups:NAME", or a file.
    static DeviceRoute route_of_setting(const std::string& value);

    std::chrono::milliseconds give_up_time = default_give_up_time;
    std::string spooler_log = default_spooler_log;

private:
    std::array<DeviceRoute, 11> routes_{};
    std::array<bool, 11> defaulted_{};  // still at the default, no setting named it
    std::string default_folder_;        // where the default files go; empty: the current directory
};

// The open ends of the devices. A device's host end is opened on the first
// write and kept across handle closes, so one print job reaches a spooler as one
// stream; `end_print_stream` closes them all (and so submits piped jobs).
class DeviceSinks {
public:
    explicit DeviceSinks(DeviceRoutes routes);
    ~DeviceSinks();
    DeviceSinks(const DeviceSinks&) = delete;
    DeviceSinks& operator=(const DeviceSinks&) = delete;

    // Called about every 50 ms while a device takes no byte; true gives the
    // write up (the user pressed Esc). Not called once the sinks are going.
    using WaitCheck = std::function<bool()>;
    void set_wait_check(WaitCheck check) { wait_check_ = std::move(check); }

    // Readies a device for a print job: its host end is opened now, so that
    // an uncreatable file or a missing spooler is found before any byte; a
    // host end that failed earlier (or whose spooler has ended) is replaced.
    bool ready(Device device, DosError* error);
    // False when the device's host end has failed since it was readied: a
    // write error, a write given up, or a spooler that has ended.
    bool intact(Device device);
    // Writes every byte or reports the failure (write_fault, or fail_on_int24
    // when the wait check gave the write up); returns the count written. A
    // failed host end takes nothing more until it is readied again.
    std::size_t write(Device device, std::span<const uint8_t> bytes, DosError* error);
    // Closes every host end, which submits piped jobs; false when one had
    // failed, or its spooler left bytes of its job unread, ended with a status
    // other than 0 or did not end within the give-up time. The title is
    // forgotten.
    bool end_print_stream();
    // The title of the print stream that starts next (the picture being
    // printed); a spooler finds it in PIXMATE_JOB_TITLE. A stream keeps the
    // title it started with.
    void set_job_title(std::string title) { job_title_ = std::move(title); }
    const std::string& job_title() const { return job_title_; }
    // The language of the print stream that starts next: CUPS takes
    // PostScript as PostScript, PCL raw. A stream keeps the one it started with.
    void set_job_language(JobLanguage language) { job_language_ = language; }
    // Why the last print stream failed, in the words of CUPS or the first
    // line the spooler wrote to its error output; empty when it said nothing.
    // Kept until the next stream's host end is opened.
    const std::string& failure_reason() const { return failure_reason_; }
    // Where the last stream that ended well went.
    const StreamTarget& last_target() const { return last_target_; }
    // A new route for a device not named by the environment (the printer
    // the user chose); the open host end, if any, is closed first.
    void choose_route(Device device, DeviceRoute route);
    const DeviceRoutes& routes() const { return routes_; }

private:
    struct Sink;
    std::unique_ptr<Sink> open_sink(Device device);
    DeviceRoutes routes_;
    WaitCheck wait_check_;
    std::array<std::unique_ptr<Sink>, 11> sinks_;
    std::string job_title_;
    JobLanguage job_language_ = JobLanguage::pcl;
    std::string failure_reason_;
    StreamTarget last_target_;
};

}  // namespace machine::dos
